// Document-order walks over unist trees without recursion: pasted or hostile input can nest far
// deeper than the call stack.

type Parent = { children?: unknown[] };

export function* walk<T extends { type: string }>(root: T): Generator<T> {
  const stack: T[] = [root];
  while (stack.length > 0) {
    const node = stack.pop()!;
    yield node;
    const children = (node as Parent).children as T[] | undefined;
    if (children) for (let k = children.length - 1; k >= 0; k--) stack.push(children[k]!);
  }
}
