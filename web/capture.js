// Screenshots and recordings of the game, offered to the player as downloads.
// The game's backend asks for them through the bridge (page.js connects these);
// the browser does the encoding: PNG for a screenshot, in a worker, and its own
// video encoder for a recording. A capture that comes to nothing is said in a
// short note over the game.

import {bridge} from './bridge.js';
import {screen} from './resolution.js';

const canvas = document.getElementById('canvas');
const note = document.getElementById('note');

// Long enough to read a line, short enough not to stand in the way of play.
const noteMilliseconds = 4000;
let noteTimer;

function tell(text) {
  note.textContent = text;
  note.hidden = false;
  clearTimeout(noteTimer);
  noteTimer = setTimeout(() => { note.hidden = true; }, noteMilliseconds);
}

// Every capture reaches the player the same way: the browser downloads it under its name.
function offer(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  // The download reads the blob after the click has returned.
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}

function screenshotFailed(name) {
  console.warn(`CAPTURE: The browser gave no PNG of the canvas for ${name}`);
  tell(`The screenshot ${name} could not be made.`);
}

const encoder = new Worker(new URL('./screenshot_encoder.js', import.meta.url), {type: 'module'});
encoder.addEventListener('message', ({data: {name, png}}) => png ? offer(png, name) : screenshotFailed(name));

// The frame as drawn, at the drawing buffer's own size. The page takes only a
// copy of the canvas, which stays with the GPU where the engine has one; the
// worker reads it into memory and encodes it. toBlob read the pixels back here
// and held the game's frame until the GPU had handed them over.
export function saveScreenshot(name) {
  createImageBitmap(canvas)
    .then(picture => encoder.postMessage({name, picture}, [picture]))
    .catch(() => screenshotFailed(name));
}

// What the browser's own encoder may record, best first: WebM where the engine
// has it, MP4 where that is all it has (Safari's).
const formats = [
  {type: 'video/webm;codecs=vp8,opus', extension: 'webm'},
  {type: 'video/webm', extension: 'webm'},
  {type: 'video/mp4', extension: 'mp4'},
];

// The recorder hands over what it has encoded this often, so that a page that
// ends while recording loses no more of the clip than this.
const sliceMilliseconds = 250;

// 1280 x 720 at 60 frames a second: 0.045 bits a pixel a frame, below the
// usual 0.07 for a camera's footage with little motion, since the game's flat
// colours and few moving edges are easier to encode. Asked for 4 Mbit/s,
// Firefox's encoder fell behind on a busy machine and left most frames out of
// the clip. Left to themselves the encoders pick rates the page cannot bound.
const videoBitsPerSecond = 2_500_000;
const audioBitsPerSecond = 128_000;

// A clip is kept in memory until it is offered. At the rates above this is
// some five minutes of play: a clip a player forgot to stop is offered before
// it can grow to what makes a phone's browser end the tab.
const clipBytes = 100_000_000;

// Downloads cannot see what is already saved, so numbering starts afresh with
// the page. A clip that comes to nothing gives its number to the next.
let nextNumber = 0;

let clip = null;   // the recording under way
// Every clip not yet offered: the one under way, and those stopped whose
// recorder has still to hand over their end.
const unoffered = new Set();

// A recorder started on the stream, or null where the browser will not record it.
function startRecorder(stream, type) {
  try {
    const recorder = new MediaRecorder(stream, {mimeType: type, videoBitsPerSecond, audioBitsPerSecond});
    recorder.start(sliceMilliseconds);
    return recorder;
  } catch (error) {
    return null;
  }
}

// A clip that came to nothing gives its number to the next.
function giveNumberBack({number}) {
  if (nextNumber === number + 1) nextNumber = number;
}

function nothingRecorded(ended) {
  giveNumberBack(ended);
  const {name} = ended;
  console.info(`CAPTURE: Nothing of ${name} was encoded, so there is nothing to save`);
  tell(`Nothing of ${name} was recorded, so it is not saved.`);
}

// Offers a clip as far as its recorder has handed it over, once.
function offerClip(ended) {
  if (!unoffered.delete(ended)) return;
  const {recorder, chunks, name, frames} = ended;
  const blob = new Blob(chunks, {type: recorder.mimeType});
  if (blob.size) {
    offer(blob, name);
    console.info(`CAPTURE: Video saved: ${name} (${frames} frames, ${blob.size} bytes)`);
  } else {
    nothingRecorded(ended);
  }
  ended.release();
}

// Ends the clip under way, if any; the recorder's `stop` then offers it. With
// `why`, the player is told why it ended without being asked to.
function endClip(why) {
  if (!clip) return false;
  const ended = clip;
  clip = null;
  if (why) {
    console.warn(`CAPTURE: ${ended.name} ${why}`);
    tell(`${ended.name} ${why}`);
  }
  if (!ended.recorder) nothingRecorded(ended);
  else if (ended.recorder.state !== 'inactive') ended.recorder.stop();
  return true;
}

// The clip's name, or '' where the browser cannot record. Its recorder is
// made at the clip's first frame (recordFrame).
export function startRecording(prefix) {
  const format = window.MediaRecorder && canvas.captureStream &&
                 formats.find(({type}) => MediaRecorder.isTypeSupported(type));
  if (!format) {
    tell('This browser cannot record the game.');
    return '';
  }
  const number = nextNumber++;
  const name = `${prefix}${String(number).padStart(3, '0')}.${format.extension}`;
  clip = {format, name, number, frames: 0, recorder: null};
  return name;
}

// The stream and the recorder of a clip, made once the canvas has the clip's
// size: Firefox takes a stream's size from the canvas as the stream is made.
// False where the browser will not record it.
function startClip(started) {
  // Frame rate 0: a frame is taken only when the game has drawn one.
  const video = canvas.captureStream(0);
  const sound = bridge.soundOutput();
  const tap = sound && sound.context.createMediaStreamDestination();
  if (tap) sound.connect(tap);
  const withSound = tap && new MediaStream([...video.getTracks(), ...tap.stream.getTracks()]);
  const release = () => {
    if (tap) sound.disconnect(tap);
    for (const track of (withSound || video).getTracks()) track.stop();
  };
  const {type} = started.format;
  const recorder = (withSound && startRecorder(withSound, type)) || startRecorder(video, type);
  if (!recorder) {
    release();
    return false;
  }
  // Chromium and Safari take a frame through the track, Firefox through the stream.
  const [picture] = video.getVideoTracks();
  const takeFrame = picture.requestFrame ? () => picture.requestFrame() : () => video.requestFrame();
  Object.assign(started, {recorder, chunks: [], bytes: 0, takeFrame, release});
  recorder.addEventListener('dataavailable', ({data}) => {
    if (!data.size) return;
    started.chunks.push(data);
    started.bytes += data.size;
    if (started.bytes >= clipBytes && clip === started)
      endClip('reached the longest a clip may be and is saved. Left Ctrl + F12 records the next.');
  });
  // The recorder stops by itself when it fails or loses its stream.
  recorder.addEventListener('error', () => {
    if (clip === started) endClip('stopped: the browser\'s recorder failed. What it had recorded is saved.');
  });
  recorder.addEventListener('stop', () => {
    if (clip === started) endClip('stopped: the browser\'s recorder ended it. What it had recorded is saved.');
    offerClip(started);
  });
  unoffered.add(started);
  return true;
}

// A clip is recorded at the game's own 1280 x 720, 16:9, whatever the canvas's
// drawing buffer is otherwise: the page holds the buffer there while a clip
// runs (recordingSize), since the engines copy every recorded frame, Firefox
// on the game's own thread, and a larger one costs the frame more; and a
// clip's frames keep one size. The frame Left Ctrl+F12 was pressed in may
// still be larger: the clip begins at the next. The frame's number in the
// clip, for the label, or -1 when no clip runs.
export function recordFrame() {
  if (!clip) return -1;
  if (canvas.width === screen.width && canvas.height === screen.height) {
    if (!clip.recorder && !startClip(clip)) {
      giveNumberBack(clip);
      clip = null;
      tell('This browser would not start recording the game.');
      return -1;
    }
    clip.takeFrame();
  }
  return clip.frames++;
}

// The drawing buffer's size while a clip runs, or null when none does.
export function recordingSize() {
  return clip ? [screen.width, screen.height] : null;
}

export function stopRecording() {
  return endClip();
}

// For a page that is going away: whatever the recorders hand over afterwards
// would come after it has gone.
export function offerClipSoFar() {
  endClip();
  for (const ended of unoffered) offerClip(ended);
}
