// The versions screen of a course project: comparing two versions of a picture.
export * from './compare';
