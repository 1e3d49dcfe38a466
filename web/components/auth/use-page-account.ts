"use client";

// The page's account context, once it is known (the service settings may need a request).

import { useEffect, useState } from "react";
import { pageAccountContext, type AccountContext } from "@/src/account";

export function usePageAccount(): AccountContext | null {
  const [context, setContext] = useState<AccountContext | null>(null);
  useEffect(() => {
    let live = true;
    void pageAccountContext().then((value) => {
      if (live) setContext(value);
    });
    return () => {
      live = false;
    };
  }, []);
  return context;
}

/** Takes the query (a link's secret) out of the address once the page has read it. */
export function dropAddressQuery() {
  window.history.replaceState(window.history.state, "", window.location.pathname);
}
