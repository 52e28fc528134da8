// `bundle-text:<path>` imports give the bundled program at <path> as a string
// (tools/build-page.mjs).
declare module 'bundle-text:*' {
  const text: string;
  export default text;
}
