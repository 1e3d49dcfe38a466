// `/app/note?id=<note id>`: the editor with that note, shown by the layout.
export default function Note() {
  return null;
}
