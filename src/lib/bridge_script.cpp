#include "bridge_script.hpp"

#include <sys/random.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace korvel::host {

namespace {

constexpr std::string_view kTemplate = R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers['@HANDLER@'];
  if (!handler || window['@GLOBAL@']) return;
  const key = '@KEY@';
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const text = (error) => (error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error));

  function call(cmd, args) {
    return new Promise((resolve, reject) => {
      let message;
      try {
        message = stringify({ key, cmd, args: args === undefined ? {} : args });
      } catch (error) {
        reject(text(error));
        return;
      }
      post(message).then(
        (reply) => {
          let answer;
          try {
            answer = parse(reply);
          } catch (_) {
            reject('The desktop host sent a malformed answer');
            return;
          }
          if (answer && answer.ok === true) resolve(answer.value);
          else reject(String(answer && answer.error));
        },
        (error) => reject(text(error)),
      );
    });
  }

  function toBase64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function fromBase64(encoded) {
    const binary = atob(encoded);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function asBytes(data) {
    if (data instanceof Uint8Array) return data;
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    if (data instanceof ArrayBuffer) return new Uint8Array(data);
    return Uint8Array.from(data);
  }

  const bridge = Object.freeze({
    invoke: (name, args) => call(String(name), args),
    open: (options) => call('plugin:dialog|open', options || {}),
    save: (options) => call('plugin:dialog|save', options || {}),
    readTextFile: (path) =>
      call('plugin:fs|read_text_file', { path: String(path) }).then((data) => new TextDecoder('utf-8').decode(fromBase64(data))),
    writeTextFile: (path, content) =>
      call('plugin:fs|write_text_file', { path: String(path), data: toBase64(new TextEncoder().encode(String(content))) }).then(
        () => undefined,
      ),
    writeFile: (path, data) =>
      call('plugin:fs|write_file', { path: String(path), data: toBase64(asBytes(data)) }).then(() => undefined),
    message: (message) => call('plugin:dialog|message', { message: String(message) }).then(() => undefined),
    confirm: (message) => call('plugin:dialog|confirm', { message: String(message) }).then((yes) => yes === true),
  });

  Object.defineProperty(window, '@GLOBAL@', { value: bridge, enumerable: false, configurable: false, writable: false });
  window.alert = function alert(message) {
    bridge.message(message === undefined ? '' : String(message)).catch(() => {});
  };
  window.confirm = function confirm(message) {
    return bridge.confirm(message === undefined ? '' : String(message)).catch(() => false);
  };
})();
)JS";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string bridgeScript(std::string_view run_key) {
  std::string script(kTemplate);
  replaceAll(script, "@HANDLER@", kBridgeHandlerName);
  replaceAll(script, "@GLOBAL@", kBridgeGlobalName);
  replaceAll(script, "@KEY@", run_key);
  return script;
}

std::string makeRunKey() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) throw std::runtime_error("no random bytes for the bridge key");
    filled += static_cast<std::size_t>(n);
  }
  std::string key;
  for (const unsigned char b : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    key += hex;
  }
  return key;
}

}  // namespace korvel::host
