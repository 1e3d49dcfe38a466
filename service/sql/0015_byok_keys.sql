-- The account's own keys for AI providers. The server seals a key (AES-256-GCM under its
-- --seal-key, bound to the account and the provider) before any statement sees it, so the
-- key's text is in no table, statement or log; what the pages read back is its last four
-- characters and a status. Not in the table interface: only these procedures reach it.
CREATE TABLE data.byok_keys (
  user_id uuid NOT NULL DEFAULT app.uid(),
  id uuid NOT NULL DEFAULT gen_random_uuid(),
  provider text NOT NULL CHECK (provider IN ('openai', 'anthropic', 'google')),
  sealed bytea NOT NULL,
  key_hint text NOT NULL CHECK (char_length(key_hint) = 4),
  -- "unverified" until a provider has checked the key.
  status text NOT NULL DEFAULT 'unverified' CHECK (status IN ('unverified', 'valid', 'invalid')),
  last_verified_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (user_id, provider),
  UNIQUE (user_id, id)
);
ALTER TABLE data.byok_keys ENABLE ROW LEVEL SECURITY;
ALTER TABLE data.byok_keys FORCE ROW LEVEL SECURITY;
CREATE POLICY owner_rows ON data.byok_keys USING (user_id = app.uid())
  WITH CHECK (user_id = app.uid());
GRANT SELECT, INSERT, UPDATE, DELETE ON data.byok_keys TO orvane_app;

CREATE FUNCTION app.byok_provider(p_provider text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF p_provider IS NULL OR p_provider NOT IN ('openai', 'anthropic', 'google') THEN
    RAISE EXCEPTION 'p_provider must be openai, anthropic or google' USING ERRCODE = '22023';
  END IF;
  RETURN p_provider;
END
$$;

CREATE FUNCTION app.byok_key_json(k data.byok_keys) RETURNS jsonb LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('id', k.id, 'provider', k.provider, 'key_hint', k.key_hint,
                            'status', k.status, 'last_verified_at', k.last_verified_at,
                            'created_at', k.created_at)
$$;
GRANT EXECUTE ON FUNCTION app.byok_provider(text), app.byok_key_json(data.byok_keys)
  TO orvane_app;

CREATE FUNCTION api.billing_my_byok_keys() RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
DECLARE
  caller uuid := app.require_uid();
BEGIN
  RETURN coalesce((SELECT jsonb_agg(app.byok_key_json(k)
                                    ORDER BY array_position(ARRAY['openai', 'anthropic', 'google'],
                                                            k.provider))
                     FROM data.byok_keys k WHERE k.user_id = caller), '[]'::jsonb);
END
$$;

-- `p_key` arrives as the server's sealed form {"sealed": <hex>, "hint": <last 4>}: the server
-- replaces whatever text the page sent before the call is made (a server without a seal key
-- answers this procedure as missing), so nothing else can reach this argument.
CREATE FUNCTION api.store_byok_key(p_provider text, p_key jsonb) RETURNS jsonb
LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
  v_provider text := app.byok_provider(p_provider);
  stored data.byok_keys;
BEGIN
  IF p_key IS NULL OR jsonb_typeof(p_key) <> 'object' OR jsonb_typeof(p_key -> 'sealed') <> 'string'
     OR jsonb_typeof(p_key -> 'hint') <> 'string' OR (p_key ->> 'sealed') !~ '^([0-9a-f]{2})+$' THEN
    RAISE EXCEPTION 'p_key was not sealed by the server' USING ERRCODE = '22023';
  END IF;
  INSERT INTO data.byok_keys AS k (user_id, provider, sealed, key_hint)
  VALUES (caller, v_provider, decode(p_key ->> 'sealed', 'hex'), p_key ->> 'hint')
  ON CONFLICT (user_id, provider) DO UPDATE
    SET id = gen_random_uuid(), sealed = EXCLUDED.sealed, key_hint = EXCLUDED.key_hint,
        status = 'unverified', last_verified_at = NULL, created_at = now()
  RETURNING * INTO stored;
  RETURN app.byok_key_json(stored);
END
$$;

CREATE FUNCTION api.delete_byok_key(p_provider text) RETURNS boolean LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
  v_provider text := app.byok_provider(p_provider);
BEGIN
  DELETE FROM data.byok_keys k WHERE k.user_id = caller AND k.provider = v_provider;
  RETURN FOUND;
END
$$;
