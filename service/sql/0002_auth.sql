-- Accounts, sessions and one-time links. Secrets (passwords, tokens, link codes) are never
-- stored: passwords as scrypt hashes, everything else as SHA-256 of the random value.
CREATE TABLE auth.users (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  email text NOT NULL,
  password_hash text,
  email_confirmed_at timestamptz,
  user_metadata jsonb NOT NULL DEFAULT '{}',
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  confirmation_sent_at_ms bigint,
  recovery_sent_at_ms bigint
);
CREATE UNIQUE INDEX users_email_key ON auth.users (lower(email));

CREATE TABLE auth.sessions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
  created_at_ms bigint NOT NULL,
  revoked_at_ms bigint
);

CREATE TABLE auth.access_tokens (
  token_hash bytea PRIMARY KEY,
  session_id uuid NOT NULL REFERENCES auth.sessions ON DELETE CASCADE,
  user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
  expires_at_ms bigint NOT NULL
);
CREATE INDEX access_tokens_session ON auth.access_tokens (session_id);

-- A refresh token is used once; its successor is recorded, and a reuse after the grace
-- period revokes the whole session.
CREATE TABLE auth.refresh_tokens (
  token_hash bytea PRIMARY KEY,
  session_id uuid NOT NULL REFERENCES auth.sessions ON DELETE CASCADE,
  created_at_ms bigint NOT NULL,
  used_at_ms bigint
);
CREATE INDEX refresh_tokens_session ON auth.refresh_tokens (session_id);

-- Confirmation, recovery and PKCE codes. `code_challenge` is set for the PKCE form.
CREATE TABLE auth.one_time_tokens (
  token_hash bytea PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
  kind text NOT NULL CHECK (kind IN ('signup', 'recovery', 'email_change', 'invite')),
  code_challenge text,
  code_challenge_method text,
  created_at_ms bigint NOT NULL,
  used_at_ms bigint
);

-- Mail the service would send, kept only when the server runs with its test hooks.
CREATE TABLE auth.test_outbox (
  id bigserial PRIMARY KEY,
  email text NOT NULL,
  kind text NOT NULL,
  link text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);

-- Outside apps that may ask a user for access, and their requests.
CREATE TABLE auth.oauth_clients (
  id text PRIMARY KEY,
  name text NOT NULL,
  redirect_uris text[] NOT NULL
);

CREATE TABLE auth.oauth_authorizations (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  client_id text NOT NULL REFERENCES auth.oauth_clients ON DELETE CASCADE,
  redirect_uri text NOT NULL,
  scope text NOT NULL DEFAULT '',
  state text,
  code_challenge text,
  user_id uuid REFERENCES auth.users ON DELETE CASCADE,
  status text NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'denied')),
  code_hash bytea,
  created_at_ms bigint NOT NULL
);

CREATE TABLE auth.oauth_consents (
  user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
  client_id text NOT NULL REFERENCES auth.oauth_clients ON DELETE CASCADE,
  scope text NOT NULL,
  PRIMARY KEY (user_id, client_id)
);

GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA auth TO orvane_auth;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA auth TO orvane_auth;
