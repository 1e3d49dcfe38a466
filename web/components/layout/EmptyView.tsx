// A view whose content comes later: the frame with its title only.
export function EmptyView({ title }: { title: string }) {
  return (
    <section className="empty-view" aria-label={title}>
      <h2>{title}</h2>
    </section>
  );
}
