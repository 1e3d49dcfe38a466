import { EmptyView } from "@/components/layout/EmptyView";

export default function CalendarView() {
  return <EmptyView title="Calendar" />;
}
