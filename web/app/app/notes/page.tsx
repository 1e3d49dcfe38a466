import { NotesListView } from "@/components/layout/NotesListView";

export default function Notes() {
  return <NotesListView />;
}
