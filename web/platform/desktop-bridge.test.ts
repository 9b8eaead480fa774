import { afterEach, describe, expect, it } from 'vitest';
import { DESKTOP_BRIDGE_GLOBAL, bridgeErrorText, getDesktopBridge, isDesktop } from './desktop-bridge';

const globals = globalThis as Record<string, unknown>;

function fakeBridge(): Record<string, unknown> {
  const answer = async () => null;
  return Object.fromEntries(
    ['invoke', 'open', 'save', 'readTextFile', 'writeTextFile', 'writeFile', 'message', 'confirm'].map((name) => [
      name,
      answer,
    ]),
  );
}

describe('desktop bridge accessor', () => {
  afterEach(() => {
    delete globals[DESKTOP_BRIDGE_GLOBAL];
  });

  it('answers null in a plain browser', () => {
    expect(getDesktopBridge()).toBeNull();
    expect(isDesktop()).toBe(false);
  });

  it('returns the object the host installed', () => {
    const bridge = fakeBridge();
    globals[DESKTOP_BRIDGE_GLOBAL] = bridge;
    expect(getDesktopBridge()).toBe(bridge);
    expect(isDesktop()).toBe(true);
  });

  it('ignores a global that lacks an operation', () => {
    const bridge = fakeBridge();
    delete bridge.writeFile;
    globals[DESKTOP_BRIDGE_GLOBAL] = bridge;
    expect(getDesktopBridge()).toBeNull();
  });

  it('reads rejection texts of every shape', () => {
    expect(bridgeErrorText('No GPU adapter available')).toBe('No GPU adapter available');
    expect(bridgeErrorText(new Error('boom'))).toBe('boom');
    expect(bridgeErrorText(42)).toBe('42');
  });
});
