-- Where an account's first visit came from, recorded once at sign-in. Not in the table
-- interface: only the procedure writes it, and nobody reads it through the pages.
CREATE TABLE data.first_touches (
  user_id uuid PRIMARY KEY DEFAULT app.uid(),
  source text,
  medium text,
  campaign text,
  referrer_host text,
  recorded_at_ms bigint NOT NULL
);
ALTER TABLE data.first_touches ENABLE ROW LEVEL SECURITY;
ALTER TABLE data.first_touches FORCE ROW LEVEL SECURITY;
CREATE POLICY owner_rows ON data.first_touches USING (user_id = app.uid())
  WITH CHECK (user_id = app.uid());
GRANT SELECT, INSERT ON data.first_touches TO orvane_app;

-- A campaign value: a letter or digit, then at most 63 letters, digits, ".", "_" or "-".
CREATE FUNCTION app.check_touch_value(value text, name text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF value IS NOT NULL AND value !~ '^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$' THEN
    RAISE EXCEPTION '% is not a campaign value', name USING ERRCODE = '22023';
  END IF;
  RETURN value;
END
$$;

-- A referring host: lower-case letters, digits, dots and hyphens, at most 253, ending in a
-- label of 2 to 63 letters.
CREATE FUNCTION app.check_referrer_host(value text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF value IS NOT NULL AND (char_length(value) > 253 OR value !~ '^[a-z0-9.-]+$'
                            OR value !~ '(^|[.])[a-z]{2,63}$') THEN
    RAISE EXCEPTION 'p_referrer_host is not a host name' USING ERRCODE = '22023';
  END IF;
  RETURN value;
END
$$;
GRANT EXECUTE ON FUNCTION app.check_touch_value(text, text), app.check_referrer_host(text)
  TO orvane_app;

-- The first call keeps the record; later ones leave it and answer true too.
CREATE FUNCTION api.account_first_touch_record(p_source text DEFAULT NULL,
                                               p_medium text DEFAULT NULL,
                                               p_campaign text DEFAULT NULL,
                                               p_referrer_host text DEFAULT NULL)
RETURNS boolean LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
BEGIN
  INSERT INTO data.first_touches (user_id, source, medium, campaign, referrer_host,
                                  recorded_at_ms)
  VALUES (caller, app.check_touch_value(p_source, 'p_source'),
          app.check_touch_value(p_medium, 'p_medium'),
          app.check_touch_value(p_campaign, 'p_campaign'),
          app.check_referrer_host(p_referrer_host), app.now_ms())
  ON CONFLICT (user_id) DO NOTHING;
  RETURN true;
END
$$;
