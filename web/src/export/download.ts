// A browser download of bytes the page made, through a temporary object address.

import type { Download } from "./sources";

export const downloadFile: Download = (name, type, data) => {
  const blob = data instanceof Blob ? data : new Blob([data as BlobPart], { type });
  const url = URL.createObjectURL(blob.type === type ? blob : new Blob([blob], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The download has started from the address by now; a later revoke frees the bytes.
  setTimeout(() => URL.revokeObjectURL(url), 30_000);
};
