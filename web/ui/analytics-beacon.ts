/**
 * The web analytics beacon is a build setting. Without a site token (the
 * default) the page holds no outside script at all; the desktop program never
 * loads it, whatever the build says.
 */

/** A site token is exactly 32 lower-case hexadecimal digits. */
const SITE_TOKEN = /^[0-9a-f]{32}$/;

export const BEACON_SCRIPT_URL = 'https://static.cloudflareinsights.com/beacon.min.js';

/** The configured token when it has the token's form, else null (a malformed setting is ignored). */
export function beaconToken(setting: unknown): string | null {
  return typeof setting === 'string' && SITE_TOKEN.test(setting) ? setting : null;
}

/**
 * Appends the deferred beacon script at the end of the body when a valid
 * token is configured and the page is not the desktop program. The page
 * neither waits for the script nor calls it. Returns whether it was added.
 */
export function addAnalyticsBeacon(doc: Document, setting: unknown, desktop: boolean): boolean {
  const token = beaconToken(setting);
  if (token === null || desktop) return false;
  const script = doc.createElement('script');
  script.defer = true;
  script.src = BEACON_SCRIPT_URL;
  script.setAttribute('data-cf-beacon', JSON.stringify({ token }));
  doc.body.append(script);
  return true;
}
