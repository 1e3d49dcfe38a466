-- Optional e-mail updates: off until the account turns them on; on, the mail queue sends one
-- reminder on the account's second day. The choice lives with the account (auth.users), and
-- the reminder is a queued mail like the link mails, so the senders of every server share it
-- and each reminder goes out once.
ALTER TABLE auth.users ADD COLUMN email_updates boolean NOT NULL DEFAULT false;

-- When the account was made on the service's clock (the request's, which a test clock moves
-- too), so that "the second day" is counted on the same clock as the senders' due times.
ALTER TABLE auth.users ADD COLUMN created_at_ms bigint;
UPDATE auth.users SET created_at_ms = (extract(epoch FROM created_at) * 1000)::bigint;
ALTER TABLE auth.users ALTER COLUMN created_at_ms SET DEFAULT
  coalesce(nullif(current_setting('orvane.now_ms', true), '')::bigint,
           (extract(epoch FROM clock_timestamp()) * 1000)::bigint);
ALTER TABLE auth.users ALTER COLUMN created_at_ms SET NOT NULL;

-- A reminder names its account, so turning updates off, a deletion or the purge can find it;
-- its subject and text are written by the sender when it goes out. Rows stay after sending
-- (without text), and one reminder per account ever is the rule that keeps it to one.
ALTER TABLE auth.mail_queue ADD COLUMN user_id uuid REFERENCES auth.users ON DELETE CASCADE;
ALTER TABLE auth.mail_queue DROP CONSTRAINT mail_queue_kind_check;
ALTER TABLE auth.mail_queue ADD CONSTRAINT mail_queue_kind_check
  CHECK (kind IN ('signup', 'recovery', 'email_change', 'invite', 'reminder'));
ALTER TABLE auth.mail_queue ADD CONSTRAINT mail_queue_reminder_names_account
  CHECK (kind <> 'reminder' OR user_id IS NOT NULL);
CREATE UNIQUE INDEX mail_queue_one_reminder ON auth.mail_queue (user_id) WHERE kind = 'reminder';
GRANT SELECT, DELETE ON auth.mail_queue TO orvane_auth;

-- Both run as orvane_auth (the only role that reads accounts) for the caller named in the
-- transaction's `orvane.uid`, like api_oauth_grant_set.
CREATE FUNCTION api.email_preference_get() RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  caller uuid := nullif(current_setting('orvane.uid', true), '')::uuid;
  enabled boolean;
BEGIN
  IF caller IS NULL THEN
    RAISE EXCEPTION 'Sign in required' USING ERRCODE = '42501';
  END IF;
  SELECT email_updates INTO enabled FROM auth.users WHERE id = caller;
  RETURN coalesce(enabled, false);
END
$$;

-- The second day begins 24 hours after sign-up and ends 24 hours later. Turned on before it
-- ends, the reminder is due at its start (or at once, during it); turned on later, the day has
-- passed and nothing is queued. Turned off, a reminder not yet sent is dropped; one already
-- sent is never sent again.
CREATE FUNCTION api.email_preference_set(p_enabled boolean) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  caller uuid := nullif(current_setting('orvane.uid', true), '')::uuid;
  now_ms bigint := coalesce(nullif(current_setting('orvane.now_ms', true), '')::bigint,
                            (extract(epoch FROM clock_timestamp()) * 1000)::bigint);
  account record;
  day_ms constant bigint := 86400000;
  due bigint;
BEGIN
  IF caller IS NULL THEN
    RAISE EXCEPTION 'Sign in required' USING ERRCODE = '42501';
  END IF;
  IF p_enabled IS NULL THEN
    RAISE EXCEPTION 'p_enabled must be true or false' USING ERRCODE = '22023';
  END IF;
  UPDATE auth.users SET email_updates = p_enabled, updated_at = now() WHERE id = caller
  RETURNING email, created_at_ms AS created_ms INTO account;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Sign in required' USING ERRCODE = '42501';
  END IF;
  IF p_enabled THEN
    due := greatest(now_ms, account.created_ms + day_ms);
    IF due < account.created_ms + 2 * day_ms THEN
      -- created_at_ms is when it falls due: the senders give a mail up a day after that.
      INSERT INTO auth.mail_queue (recipient, kind, user_id, created_at_ms, next_attempt_at_ms)
      VALUES (account.email, 'reminder', caller, due, due)
      ON CONFLICT (user_id) WHERE kind = 'reminder' DO NOTHING;
    END IF;
  ELSE
    DELETE FROM auth.mail_queue WHERE user_id = caller AND kind = 'reminder'
      AND sent_at_ms IS NULL AND failed_at_ms IS NULL;
  END IF;
  RETURN p_enabled;
END
$$;

-- The owner must be able to create in the schema at the moment of the change, no longer.
GRANT CREATE ON SCHEMA api TO orvane_auth;
ALTER FUNCTION api.email_preference_get() OWNER TO orvane_auth;
ALTER FUNCTION api.email_preference_set(boolean) OWNER TO orvane_auth;
REVOKE CREATE ON SCHEMA api FROM orvane_auth;
