import { EmptyView } from "@/components/layout/EmptyView";

export default function DashboardView() {
  return <EmptyView title="Home" />;
}
