// The page's own words. The game sends them in the player's language with every scene; the
// page keeps the last ones, so the next visit's loading screen already speaks that language.
const ENGLISH = {
  connecting: 'Connecting…',
  loading: 'Loading…',
  lost: 'Connection lost. Reconnecting…',
  soundHint: 'Tap to turn on sound',
  notNow: 'That is not available right now',
  busy: 'The game is busy. Try again.',
  failed: 'That did not work',
  noBalls: 'No balls left',
  openedTab: 'Opened in a new tab:',
  openLink: 'Open the link:',
  turnPhone: 'Turn your phone upright to play',
  fever: 'Fever',
  video: 'Video',
  videoLeft: 'Video playing: $number s left',
  soundOn: 'Sound: on',
  soundOff: 'Sound: off',
};
const STORE = 'quokka-words';

export class Words {
  constructor() {
    this.words = { ...ENGLISH };
    try {
      const kept = JSON.parse(localStorage.getItem(STORE) || 'null');
      if (kept && typeof kept === 'object') this.merge(kept);
    } catch {
      // a damaged copy: English until the game sends its words
    }
  }

  // Only known keys with text values: what is stored in the browser is outside input.
  merge(words) {
    let changed = false;
    for (const key of Object.keys(ENGLISH))
      if (typeof words[key] === 'string' && words[key] && words[key] !== this.words[key]) {
        this.words[key] = words[key];
        changed = true;
      }
    return changed;
  }

  // The scene's words; true when they changed what the page says.
  take(words) {
    if (!words || !this.merge(words)) return false;
    try {
      localStorage.setItem(STORE, JSON.stringify(this.words));
    } catch {
      // private windows may refuse storage; the words still apply now
    }
    return true;
  }

  get(key, number) {
    const word = this.words[key] ?? ENGLISH[key] ?? key;
    return number === undefined ? word : word.replace('$number', String(number));
  }

  // Every element that carries a word by its data-word.
  apply(root) {
    for (const el of root.querySelectorAll('[data-word]')) el.textContent = this.get(el.dataset.word);
  }
}
