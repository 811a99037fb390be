// The game's sounds and music through the browser's audio. Browsers allow sound only
// after the player's first gesture, so nothing plays until unlock().
export class Audio {
  constructor() {
    this.context = null;
    this.buffers = new Map();
    this.music = null; // { key, source }
    this.wantedMusic = null;
    this.played = []; // names heard, newest last (the page's tests read it)
  }

  get unlocked() {
    return this.context !== null && this.context.state === 'running';
  }

  unlock() {
    if (!this.context) this.context = new AudioContext();
    if (this.context.state !== 'running') this.context.resume();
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
      if (!this.unlocked) continue;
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
