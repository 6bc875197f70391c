// The studio window's views: the shell page, tool views over it and their frame (src/windows/child_views.cpp).
import { call } from './call';

export interface ContentRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const showShell = () => call('show_shell');
export const shellFocus = () => call('shell_focus');
export const openTool = (toolId: string) => call('open_tool', { toolId });
export const openToolAt = (toolId: string, url: string) => call('open_tool_at', { toolId, url });
export const toolNav = (action: string) => call('tool_nav', { action });
export const setContentRect = (rect: ContentRect) => call('set_content_rect', { ...rect });
export const setFrame = (radius: number) => call('set_frame', { radius });
