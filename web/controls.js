// Touches and gamepads play the game as the keyboard does: each control sends
// the key events of the key it stands for, so the game reads them as keys.
'use strict';

function sendKey(type, code, keyCode) {
  window.dispatchEvent(new KeyboardEvent(type, {code, keyCode}));
}

// A tap is a whole key press: the game counts a key struck between two of its
// frames, however briefly it was down.
function tapKey(code, keyCode) {
  sendKey('keydown', code, keyCode);
  sendKey('keyup', code, keyCode);
}

// Enter starts a run on the title screen, R another after game over; each
// screen ignores the other key, so a tap on the canvas sends both.
document.getElementById('canvas').addEventListener('pointerdown', () => {
  tapKey('Enter', 13);
  tapKey('KeyR', 82);
});
