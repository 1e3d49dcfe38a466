-- Account deletion. The request (the website's POST /api/account/delete) revokes the
-- account's sessions, bars sign-in and queues the account here in one transaction; a server
-- started with --purge takes queued accounts with FOR UPDATE SKIP LOCKED and removes every row
-- of each, so any such server may do it and each account is purged once. The queue row goes
-- with the account (ON DELETE CASCADE): after the purge nothing of it is left.
ALTER TABLE auth.users ADD COLUMN deletion_requested_at_ms bigint;

CREATE TABLE auth.account_deletions (
  user_id uuid PRIMARY KEY REFERENCES auth.users ON DELETE CASCADE,
  requested_at_ms bigint NOT NULL,
  next_attempt_at_ms bigint NOT NULL,
  attempts integer NOT NULL DEFAULT 0,
  last_error text
);
CREATE INDEX account_deletions_due ON auth.account_deletions (next_attempt_at_ms);
GRANT SELECT, INSERT ON auth.account_deletions TO orvane_auth;

-- Whether the server answering runs with --purge: it says so in the transaction's
-- `orvane.purge`, so the answer is that server's, as a deletion request's would be.
CREATE FUNCTION api.account_deletion_readiness() RETURNS jsonb LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('enabled', coalesce(current_setting('orvane.purge', true), '') = 'on')
$$;

-- Every row of the caller in every user-owned table, run by the purge as that caller: the
-- row policies agree, and a table added later is purged without a change here. Answers how
-- many rows went.
CREATE FUNCTION app.purge_caller_rows() RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
  t record;
  removed bigint := 0;
  n bigint;
BEGIN
  FOR t IN
    SELECT c.relname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace
     WHERE s.nspname = 'data' AND c.relkind IN ('r', 'p')
       AND EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = c.oid
                     AND a.attname = 'user_id' AND NOT a.attisdropped)
     ORDER BY c.relname
  LOOP
    EXECUTE format('DELETE FROM data.%I WHERE user_id = $1', t.relname) USING caller;
    GET DIAGNOSTICS n = ROW_COUNT;
    removed := removed + n;
  END LOOP;
  RETURN removed;
END
$$;
REVOKE EXECUTE ON FUNCTION app.purge_caller_rows() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app.purge_caller_rows() TO orvane_app;
-- The first-visit record is otherwise only ever written.
GRANT DELETE ON data.first_touches TO orvane_app;
