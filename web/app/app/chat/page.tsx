import { EmptyView } from "@/components/layout/EmptyView";

export default function ChatView() {
  return <EmptyView title="Chat" />;
}
