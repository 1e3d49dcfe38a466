// `/app`: the editor, shown by the layout.
export default function Editor() {
  return null;
}
