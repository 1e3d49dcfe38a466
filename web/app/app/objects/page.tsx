import { EmptyView } from "@/components/layout/EmptyView";

export default function ObjectsView() {
  return <EmptyView title="Objects" />;
}
