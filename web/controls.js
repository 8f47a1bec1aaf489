// Touches and gamepads play the game as the keyboard does: each control sends
// the key events of the key it stands for, named by the key's place (`code`),
// so the game reads them as keys.

// A pad's control lights up while its key is down, whatever holds it.
function sendKey(type, code) {
  const control = document.querySelector(`.pad > [data-code="${code}"]`);
  if (control) control.classList.toggle('held', type === 'keydown');
  window.dispatchEvent(new KeyboardEvent(type, {code}));
}

// A key is down while anything holds it: a finger, a gamepad, or both.
const holders = new Map();   // code -> how many hold it

function press(code) {
  const count = holders.get(code) || 0;
  holders.set(code, count + 1);
  if (count === 0) sendKey('keydown', code);
}

function release(code) {
  const count = holders.get(code) || 0;
  if (count <= 1) holders.delete(code);
  else holders.set(code, count - 1);
  if (count === 1) sendKey('keyup', code);
}

// Enter starts a run on the title screen, R another after game over; each
// screen ignores the other key, so a tap on the canvas sends both. A tap is a
// whole key press: the game counts a key struck between two of its frames,
// however briefly it was down.
function tapStart() {
  for (const code of ['Enter', 'KeyR']) {
    press(code);
    release(code);
  }
}

document.getElementById('canvas').addEventListener('pointerdown', tapStart);

// ---- Touch pads --------------------------------------------------------------

// The controls show on a touch screen, or from the first touch on.
function showTouchControls() {
  document.body.classList.add('touch');
}
if (matchMedia('(pointer: coarse)').matches) showTouchControls();
window.addEventListener('pointerdown', event => {
  if (event.pointerType === 'touch') showTouchControls();
}, true);

// Each finger holds the control it is on, and may slide to another.
const fingers = new Map();   // pointerId -> the control it holds, or null

function controlAt(x, y) {
  const element = document.elementFromPoint(x, y);
  return element && element.closest('.pad > [data-code]');
}

function moveFinger(id, control) {
  const before = fingers.get(id);
  if (before === control) return;
  if (before) release(before.dataset.code);
  fingers.set(id, control);
  if (control) press(control.dataset.code);
}

function liftFinger(event) {
  if (!fingers.has(event.pointerId)) return;
  moveFinger(event.pointerId, null);
  fingers.delete(event.pointerId);
}

const pads = document.getElementById('pads');
pads.addEventListener('pointerdown', event => {
  moveFinger(event.pointerId, controlAt(event.clientX, event.clientY));
});
window.addEventListener('pointermove', event => {
  if (fingers.has(event.pointerId)) moveFinger(event.pointerId, controlAt(event.clientX, event.clientY));
});
window.addEventListener('pointerup', liftFinger);
window.addEventListener('pointercancel', liftFinger);

// No long-press menu on the frame or the pads.
document.getElementById('stage').addEventListener('contextmenu', event => event.preventDefault());

// Full screen, and landscape where the browser lets a page ask for it.
const fullscreen = document.getElementById('fullscreen');
fullscreen.hidden = !document.fullscreenEnabled;
fullscreen.addEventListener('click', () => {
  if (document.fullscreenElement) {
    document.exitFullscreen();
    return;
  }
  document.documentElement.requestFullscreen({navigationUI: 'hide'})
    .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
    .catch(() => {});
});

// ---- Gamepads ----------------------------------------------------------------

// How far a stick must lean before it counts as a direction.
const deadZone = 0.5;

// The keys a standard-mapping gamepad holds: the left stick or the d-pad steers
// the blue head, the right stick or the face buttons the red one.
function gamepadKeys(pad) {
  const button = index => Boolean(pad.buttons[index] && pad.buttons[index].pressed);
  const [leftX = 0, leftY = 0, rightX = 0, rightY = 0] = pad.axes;
  const keys = [];
  const want = (code, on) => on && keys.push(code);
  want('KeyA', leftX < -deadZone || button(14));
  want('KeyD', leftX > deadZone || button(15));
  want('KeyW', leftY < -deadZone || button(12));
  want('KeyS', leftY > deadZone || button(13));
  want('ArrowLeft', rightX < -deadZone || button(2));
  want('ArrowRight', rightX > deadZone || button(1));
  want('ArrowUp', rightY < -deadZone || button(3));
  want('ArrowDown', rightY > deadZone || button(0));
  // Start does what Enter does on the title screen and R after game over.
  if (button(9)) keys.push('Enter', 'KeyR');
  return keys;
}

let gamepadHeld = new Set();

// Asked for at every display tick, so a pad plugged in mid-game is found.
export function pollGamepads() {
  const now = new Set();
  for (const pad of navigator.getGamepads ? navigator.getGamepads() : []) {
    if (pad && pad.connected && pad.mapping === 'standard') gamepadKeys(pad).forEach(code => now.add(code));
  }
  for (const code of gamepadHeld) if (!now.has(code)) release(code);
  for (const code of now) if (!gamepadHeld.has(code)) press(code);
  gamepadHeld = now;
}
