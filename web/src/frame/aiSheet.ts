// A sheet of marks an AI drew on a picture, opened from an answer in the Ask panel.
export interface AiSheet {
  picture: string;
  marks: unknown[];
  author: string;
}
