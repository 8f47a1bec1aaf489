// Screenshots and recordings of the game, offered to the player as downloads.
// The game's backend asks for them through the bridge (page.js connects these);
// the browser does the encoding: PNG for a screenshot, its own video encoder
// for a recording.

import {bridge} from './bridge.js';

const canvas = document.getElementById('canvas');

// Every capture reaches the player the same way: the browser downloads it under its name.
function offer(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  // The download reads the blob after the click has returned.
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}

export function saveScreenshot(name) {
  canvas.toBlob(blob => offer(blob, name), 'image/png');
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

let clip = null;   // the recording under way

// A recorder started on the stream, or null where the browser will not record it.
function startRecorder(stream, type) {
  try {
    const recorder = new MediaRecorder(stream, {mimeType: type});
    recorder.start(sliceMilliseconds);
    return recorder;
  } catch (error) {
    return null;
  }
}

export function startRecording(baseName) {
  const format = window.MediaRecorder && canvas.captureStream &&
                 formats.find(({type}) => MediaRecorder.isTypeSupported(type));
  if (!format) return '';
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
  const recorder = (withSound && startRecorder(withSound, format.type)) || startRecorder(video, format.type);
  if (!recorder) {
    release();
    return '';
  }
  const name = `${baseName}.${format.extension}`;
  const chunks = [];
  recorder.addEventListener('dataavailable', event => {
    if (event.data.size) chunks.push(event.data);
  });
  // Chromium and Safari take a frame through the track, Firefox through the stream.
  const [picture] = video.getVideoTracks();
  const takeFrame = picture.requestFrame ? () => picture.requestFrame() : () => video.requestFrame();
  clip = {recorder, chunks, name, frames: 0, takeFrame, release};
  return name;
}

export function recordFrame() {
  if (!clip) return -1;
  clip.takeFrame();
  return clip.frames++;
}

function offerClip({recorder, chunks, name, frames}) {
  const blob = new Blob(chunks, {type: recorder.mimeType});
  if (!blob.size) {
    console.info(`CAPTURE: Nothing of ${name} was encoded yet, so there is nothing to save`);
    return;
  }
  offer(blob, name);
  console.info(`CAPTURE: Video saved: ${name} (${frames} frames, ${blob.size} bytes)`);
}

// Ends the recording, if one runs, and offers the clip once the encoder has
// handed over the rest; or, with `atOnce`, as far as it has handed it over now.
function endRecording(atOnce) {
  if (!clip) return false;
  const ended = clip;
  clip = null;
  const finish = () => {
    offerClip(ended);
    ended.release();
  };
  const {recorder} = ended;
  if (recorder.state === 'inactive') {
    finish();
  } else if (atOnce) {
    recorder.stop();
    finish();
  } else {
    recorder.addEventListener('stop', finish);
    recorder.stop();
  }
  return true;
}

export function stopRecording() {
  return endRecording(false);
}

// For a page that is going away: the rest would come after it has gone.
export function offerClipSoFar() {
  endRecording(true);
}
