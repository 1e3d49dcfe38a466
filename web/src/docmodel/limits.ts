// How deep the reader and writer nest. Deeper quote, list and toggle lines read as paragraph
// text, so hostile input can neither exhaust the stack nor make nesting work quadratic.
export const kMaxDepth = 100;
