// The game's sounds and music through the browser's audio. Browsers allow sound only
// after the player's first gesture, so nothing plays until unlock(). The page falls silent
// while it is muted, hidden, or another tab of the game has taken the sound: two tabs of one
// game would play every sound twice.
const CHANNEL = 'quokka-sound';

export class Audio {
  constructor() {
    this.context = null;
    this.gestured = false;
    this.silenced = { muted: false, hidden: false, elsewhere: false };
    this.id = Math.random().toString(36).slice(2);
    try {
      this.channel = new BroadcastChannel(CHANNEL);
      this.channel.onmessage = (e) => {
        if (e.data && e.data.claim && e.data.claim !== this.id) this.silence('elsewhere', true);
      };
    } catch {
      this.channel = null;
    }
    this.buffers = new Map();
    this.music = null; // { key, source }
    this.wantedMusic = null;
    this.played = []; // names heard, newest last (the page's tests read it)
  }

  get unlocked() {
    return this.context !== null && this.gestured && this.context.state !== 'closed';
  }

  get silent() {
    return Object.values(this.silenced).some(Boolean);
  }

  // This tab takes the sound from the game's other tabs (it was tapped, or shown).
  claim() {
    this.silence('elsewhere', false);
    this.channel?.postMessage({ claim: this.id });
  }

  silence(reason, on) {
    this.silenced[reason] = on;
    if (!this.context || !this.gestured) return;
    if (this.silent) this.context.suspend();
    else this.context.resume();
    this.applyMusic();
  }

  unlock() {
    if (!this.context) this.context = new AudioContext();
    if (!this.gestured) this.claim();
    this.gestured = true;
    if (this.context.state !== 'running' && !this.silent) this.context.resume();
    this.applyMusic();
  }

  load(name) {
    if (!this.buffers.has(name)) {
      const p = fetch(`sfx/${encodeURIComponent(name)}.wav`)
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(`${name}: ${r.status}`))))
        .then((bytes) => this.context.decodeAudioData(bytes))
        .catch(() => null);
      this.buffers.set(name, p);
    }
    return this.buffers.get(name);
  }

  // Sounds the game played this frame; the game only plays them while its sound is on.
  play(names) {
    for (const name of names) {
      this.played.push(name);
      if (this.played.length > 64) this.played.shift();
      if (!this.unlocked || this.silent) continue;
      this.load(name).then((buffer) => {
        if (!buffer) return;
        const source = this.context.createBufferSource();
        source.buffer = buffer;
        source.connect(this.context.destination);
        source.start();
      });
    }
  }

  // The music source as the game has it: which clip, looping, muted; a new play restarts it.
  setMusic(music) {
    this.wantedMusic = music && music.clip && !music.mute ? music : null;
    this.applyMusic();
  }

  applyMusic() {
    const want = this.wantedMusic;
    const key = want ? `${want.clip}#${want.plays}` : null;
    if (this.music && this.music.key === key) return;
    if (this.music) {
      this.music.source?.stop();
      this.music = null;
    }
    if (!want || !this.unlocked) return;
    const entry = { key, source: null };
    this.music = entry;
    this.load(want.clip).then((buffer) => {
      if (!buffer || this.music !== entry) return;
      const source = this.context.createBufferSource();
      source.buffer = buffer;
      source.loop = !!want.loop;
      const gain = this.context.createGain();
      gain.gain.value = 0.5;
      source.connect(gain).connect(this.context.destination);
      source.start();
      entry.source = source;
    });
  }
}
