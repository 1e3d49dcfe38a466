import { EmptyView } from "@/components/layout/EmptyView";

export default function TimelineView() {
  return <EmptyView title="Timeline" />;
}
