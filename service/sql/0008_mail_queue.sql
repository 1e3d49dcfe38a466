-- Mail waiting to be sent. A row is written in the transaction that makes its link, so a
-- link exists exactly when its mail does; any server that sends takes rows with
-- FOR UPDATE SKIP LOCKED, so each goes out once however many servers run. Once sent (or given
-- up) the subject and text, which carry the link, are dropped.
CREATE TABLE auth.mail_queue (
  id bigserial PRIMARY KEY,
  recipient text NOT NULL,
  kind text NOT NULL CHECK (kind IN ('signup', 'recovery', 'email_change', 'invite')),
  subject text,
  body text,
  created_at_ms bigint NOT NULL,
  next_attempt_at_ms bigint NOT NULL,
  attempts integer NOT NULL DEFAULT 0,
  last_error text,
  sent_at_ms bigint,
  failed_at_ms bigint,
  CONSTRAINT mail_queue_text_only_while_queued
    CHECK ((sent_at_ms IS NULL AND failed_at_ms IS NULL) OR (subject IS NULL AND body IS NULL))
);
CREATE INDEX mail_queue_due ON auth.mail_queue (next_attempt_at_ms)
  WHERE sent_at_ms IS NULL AND failed_at_ms IS NULL;

-- The sign-in operations queue mail; only the service's login role (the sender) reads it.
GRANT INSERT ON auth.mail_queue TO orvane_auth;
GRANT USAGE ON SEQUENCE auth.mail_queue_id_seq TO orvane_auth;
