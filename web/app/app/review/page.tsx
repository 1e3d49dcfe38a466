import { EmptyView } from "@/components/layout/EmptyView";

export default function ReviewView() {
  return <EmptyView title="Review" />;
}
