// CodeMirror writes its styles into a style element of its own, which the page's policy
// allows by this nonce (make_page.mjs puts it there). A nonce in a static file is no
// secret, and need not be: it lets in styles only, which run no code, and the policy lets
// no request leave the page, so a style injected elsewhere could neither run anything
// nor send anything out.
export const kStyleNonce = 'z80recodeEditorStyle';
