// The page's entry: start the application once the document is ready.
import { addAnalyticsBeacon } from './ui/analytics-beacon';
import { isDesktop } from './platform/desktop-bridge';
import { startApp } from './ui/startup';

function start(): void {
  startApp();
  addAnalyticsBeacon(document, import.meta.env['VITE_ANALYTICS_SITE_TOKEN'] as unknown, isDesktop());
}

// A module script runs before DOMContentLoaded, so the event is still to come
// unless the page has already finished loading.
if (document.readyState === 'complete') start();
else document.addEventListener('DOMContentLoaded', start, { once: true });
