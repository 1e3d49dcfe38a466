"use client";

// Settings › Account, top to bottom: the account card with the e-mail updates, the app
// preferences, data and privacy, and deleting the account. Its effects come in as props, each
// with the page's own as the default, so a test page can mount it over a service of its own.

import type { ReactNode } from "react";
import { useAccountSheet } from "@/components/account/AccountSheetHost";
import { useAppFrame } from "@/components/layout/app-context";
import type { AccountContext } from "@/src/account";
import { kAppLinks } from "@/src/layout/app-links";
import { kAccountTexts, kNoNotificationController, type NotificationSwitch } from "@/src/settings";
import { AccountCard, kAccountHeadingId } from "./AccountCard";
import { AppPreferences } from "./AppPreferences";
import { DeleteAccount } from "./DeleteAccount";
import { EmailUpdates } from "./EmailUpdates";
import { ExportBlock } from "./ExportBlock";
import { useAccountContext, useAuthView, userIdOf } from "./use-auth-state";
import "@/components/auth/auth-pages.css";
import "./account-section.css";

export interface AccountSectionProps {
  /** The account to show; the page's own when not given. */
  context?: AccountContext | null;
  /** The quick-note shortcut field, placed in the app preferences inside the desktop shell. */
  shortcutField?: ReactNode;
  /** The AI-run notifications switch; off and disabled while there is no controller. */
  notifications?: NotificationSwitch;
  /** Opens the export dialog on everything as an Obsidian vault; the window's when not given. */
  exportEverything?: (() => void) | null;
  /** Runs before the session ends (the AI-run notifications are disconnected there). */
  beforeSignOut?: () => Promise<void> | void;
  supportAddress?: string;
}

export function AccountSection(props: AccountSectionProps) {
  const context = useAccountContext(props.context);
  const { view, retry } = useAuthView(context);
  const sheet = useAccountSheet();
  const frame = useAppFrame();
  const userId = userIdOf(view);
  const desktop = context?.nativeShell ?? false;
  const exportEverything =
    props.exportEverything !== undefined
      ? props.exportEverything
      : (frame.actions.exportEverything ?? null);

  return (
    <div className="settings-section settings-account-section">
      <h1 id={kAccountHeadingId}>{kAccountTexts.heading}</h1>
      <AccountCard
        context={context}
        view={view}
        retry={retry}
        openAccountSheet={sheet.open}
        beforeSignOut={props.beforeSignOut}
      >
        {context?.client && userId && <EmailUpdates client={context.client} userId={userId} />}
      </AccountCard>
      <AppPreferences
        notifications={props.notifications ?? kNoNotificationController}
        shortcutField={props.shortcutField}
        desktop={desktop}
      />
      <ExportBlock desktop={desktop} exportEverything={exportEverything} />
      {context?.client && (
        <DeleteAccount
          client={context.client}
          userId={userId}
          supportAddress={props.supportAddress ?? kAppLinks.supportAddress}
        />
      )}
    </div>
  );
}
