// QR codes for links handed to a phone, drawn as one SVG path. Apart from the kit, so that the encoder loads only
// with the screens that show a code.
import { useMemo } from 'react';
import { qrSymbol } from './qr';
import { translate } from '../i18n/lang';

const QUIET = 4; // modules of white round the code, as readers expect

/** The dark modules of `text`'s QR code as one path (runs of a row drawn as one rectangle), or null when it cannot be made. */
export function qrPath(text: string): { size: number; d: string } | null {
  if (!text) return null;
  const sym = qrSymbol(text);
  if ('error' in sym) return null;
  const n = sym.size;
  let d = '';
  for (let r = 0; r < n; r++) {
    for (let c = 0; c < n; ) {
      if (!sym.dark[r * n + c]) {
        c++;
        continue;
      }
      const start = c;
      while (c < n && sym.dark[r * n + c]) c++;
      d += `M${start + QUIET} ${r + QUIET}h${c - start}v1h${start - c}z`;
    }
  }
  return { size: n + 2 * QUIET, d };
}

/** A QR code for `text`: a white square with a black path, crisp edges. Text too long for a code draws nothing. */
export function QrCode({ text, label, size = 160 }: { text: string; label?: string; size?: number }) {
  const code = useMemo(() => qrPath(text), [text]);
  if (!code) return null;
  return (
    <svg className="v3-qr" role="img" aria-label={label ?? translate('v3.qr')} width={size} height={size} viewBox={`0 0 ${code.size} ${code.size}`} shapeRendering="crispEdges">
      <rect width={code.size} height={code.size} fill="#fff" />
      <path d={code.d} fill="#000" />
    </svg>
  );
}
