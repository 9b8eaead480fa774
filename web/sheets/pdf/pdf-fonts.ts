// The embedded face's TrueType files, fetched from the page's own assets the
// first time a document needs them and kept for the page's life.
import regularUrl from 'dejavu-fonts-ttf/ttf/DejaVuSans.ttf?url';
import boldUrl from 'dejavu-fonts-ttf/ttf/DejaVuSans-Bold.ttf?url';
import type { UnicodeFontFiles } from './pdf-text';

function base64Of(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary);
}

async function fetchBase64(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`the font ${url} could not be loaded (${response.status})`);
  return base64Of(new Uint8Array(await response.arrayBuffer()));
}

let loading: Promise<UnicodeFontFiles> | null = null;

export function loadUnicodeFontFiles(): Promise<UnicodeFontFiles> {
  loading ??= Promise.all([fetchBase64(regularUrl), fetchBase64(boldUrl)]).then(([regular, bold]) => ({
    regular,
    bold,
  }));
  // A failed load may succeed on the next export (a dropped connection in the browser road).
  loading.catch(() => (loading = null));
  return loading;
}
