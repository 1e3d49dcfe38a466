import { EmptyView } from "@/components/layout/EmptyView";

export default function SearchView() {
  return <EmptyView title="Search" />;
}
