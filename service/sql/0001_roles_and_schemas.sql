-- Roles the requests run as, the schemas, and the helpers every policy reads.
-- orvane_app: a signed-in caller's requests (row-level security applies to it).
-- orvane_auth: the sign-in operations, which read the account tables and nothing else.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'orvane_app') THEN
    CREATE ROLE orvane_app NOLOGIN NOBYPASSRLS;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'orvane_auth') THEN
    CREATE ROLE orvane_auth NOLOGIN NOBYPASSRLS;
  END IF;
  -- A login role that is not a superuser can only become these roles as a member.
  IF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
    EXECUTE format('GRANT orvane_app, orvane_auth TO %I', current_user);
  END IF;
END
$$;

CREATE SCHEMA app;   -- helpers shared by policies and procedures
CREATE SCHEMA data;  -- the user-owned tables the table interface may name
CREATE SCHEMA api;   -- the procedures the procedure interface may call
CREATE SCHEMA auth;  -- accounts, sessions and links; never reachable by a caller's request

REVOKE ALL ON SCHEMA app, data, api, auth FROM PUBLIC;
GRANT USAGE ON SCHEMA app, data, api TO orvane_app;
GRANT USAGE ON SCHEMA auth TO orvane_auth;
ALTER DEFAULT PRIVILEGES IN SCHEMA api REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
ALTER DEFAULT PRIVILEGES IN SCHEMA api GRANT EXECUTE ON FUNCTIONS TO orvane_app;

-- The caller's id, set per transaction by the server; null for nobody.
CREATE FUNCTION app.uid() RETURNS uuid LANGUAGE sql STABLE AS $$
  SELECT nullif(current_setting('orvane.uid', true), '')::uuid
$$;

CREATE FUNCTION app.require_uid() RETURNS uuid LANGUAGE plpgsql STABLE AS $$
DECLARE
  caller uuid := app.uid();
BEGIN
  IF caller IS NULL THEN
    RAISE EXCEPTION 'Sign in required' USING ERRCODE = '42501';
  END IF;
  RETURN caller;
END
$$;

-- The request's clock in milliseconds (the server passes it, so a test clock reaches SQL too).
CREATE FUNCTION app.now_ms() RETURNS bigint LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('orvane.now_ms', true), '')::bigint,
                  (extract(epoch FROM clock_timestamp()) * 1000)::bigint)
$$;

-- A fresh secret of 244 random bits as 64 hexadecimal digits, from the server's strong source.
CREATE FUNCTION app.random_secret() RETURNS text LANGUAGE sql VOLATILE AS $$
  SELECT replace(gen_random_uuid()::text, '-', '') || replace(gen_random_uuid()::text, '-', '')
$$;

CREATE FUNCTION app.secret_hash(secret text) RETURNS bytea LANGUAGE sql IMMUTABLE AS $$
  SELECT sha256(convert_to(secret, 'UTF8'))
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA app TO orvane_app;

-- Which tables the table interface exposes and what it may do with each. Columns listed as
-- hidden never appear in a read and cannot be named in a filter or a write.
CREATE TABLE app.table_api (
  table_name text PRIMARY KEY,
  can_select boolean NOT NULL DEFAULT true,
  can_insert boolean NOT NULL DEFAULT false,
  can_update boolean NOT NULL DEFAULT false,
  can_delete boolean NOT NULL DEFAULT false,
  hidden_columns text[] NOT NULL DEFAULT '{}'
);

-- Test hooks (only read when the server runs with them): the clock offset, and tables or
-- procedures switched off so that callers see them as missing.
CREATE TABLE app.test_clock (
  id integer PRIMARY KEY CHECK (id = 1),
  offset_ms bigint NOT NULL
);
CREATE TABLE app.test_switched_off (
  kind text NOT NULL CHECK (kind IN ('table', 'procedure')),
  name text NOT NULL,
  PRIMARY KEY (kind, name)
);
