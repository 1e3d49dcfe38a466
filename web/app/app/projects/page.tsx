import { EmptyView } from "@/components/layout/EmptyView";

export default function ProjectsView() {
  return <EmptyView title="Projects" />;
}
