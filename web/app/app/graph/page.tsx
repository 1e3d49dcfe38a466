import { EmptyView } from "@/components/layout/EmptyView";

export default function GraphView() {
  return <EmptyView title="Graph" />;
}
