// The web panel: the alerts of one record, five at a time, as the desktop panel shows them.
// The page's address carries the ticket; the alerts come from the service's alerts API with it.
// Every value of a rule's output is text: it reaches the page through textContent and
// attributes only, never as markup.
'use strict';

(() => {
  // The arithmetic of the page of five, as the desktop panel has it (kiv/panel/AlertPage.h);
  // the web panel test runs both on one table of cases. Alert numbers count from 1.
  const page = Object.freeze({
    shown: 5,
    // Whether there are more alerts than one page shows (the arrows are enabled).
    scrolls: (count) => count > 5,
    // The number of the first alert of the last page.
    scrollMax: (count) => (count > 5 ? count - 4 : 1),
    // The number of the last alert on the page that starts at `first`.
    lastShown: (first, count) => (count > 5 ? first + 4 : count),
    // Whether a new list of `count` alerts sends a page starting at `first` back to alert 1.
    startsOver: (count, first) => count - 4 < first,
    // The position text: "3-7 (12)" while the page scrolls, "1-3" otherwise.
    moreText: (first, count) =>
      count > 5 ? `${first}-${first + 4} (${count})` : `${first}-${count}`,
  });

  // The texts the desktop item shows when an alert gives none.
  const kClipboardAvailable = 'Clipboard text available';
  const kActionAvailable = 'Action available';
  const kActionDone = 'The action was launched successfully.';
  const kActionFailed = 'An error occurred trying to perform the action.';

  const params = new URLSearchParams(window.location.search);
  const ticket = params.get('ticket') || '';
  const $ = (id) => document.getElementById(id);

  const state = { alerts: [], first: 1, loading: false };

  function text(value) {
    return value === null || value === undefined ? '' : String(value);
  }

  // An address the panel may open: an absolute http: or https: address, else null.
  function webAddress(value) {
    try {
      const url = new URL(text(value));
      return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
    } catch {
      return null;
    }
  }

  // A picture address of the service itself (a path on this origin), else null.
  function ownPicture(value) {
    const s = text(value);
    return s.startsWith('/') && !s.startsWith('//') ? s : null;
  }

  function say(message) {
    $('status').textContent = message;
  }

  // ---------------------------------------------------------------------------------------
  // Zoom view and confirmation

  const zoomQueue = [];

  // Shows the alert's title (its keyword when it has none), its description without
  // surrounding blanks, an empty line and its rank.
  function zoom(alert) {
    const dialog = $('zoom');
    if (dialog.open) {
      zoomQueue.push(alert);
      return;
    }
    $('zoom-title').textContent = text(alert.title) || text(alert.keyword);
    $('zoom-text').textContent = text(alert.description).trim();
    $('zoom-rank').textContent = `Rank=${Number(alert.rank) || 0}`;
    dialog.showModal();
  }

  $('zoom-ok').addEventListener('click', () => $('zoom').close());
  $('zoom').addEventListener('close', () => {
    if (zoomQueue.length > 0) zoom(zoomQueue.shift());
  });

  let confirmAction = null;
  function confirmThen(alert, run) {
    confirmAction = run;
    $('confirm-text').textContent = text(alert.action.description) || kActionAvailable;
    $('confirm').showModal();
  }
  $('confirm-cancel').addEventListener('click', () => $('confirm').close());
  $('confirm-perform').addEventListener('click', () => {
    const run = confirmAction;
    $('confirm').close();
    if (run) run();
  });
  $('confirm').addEventListener('close', () => {
    confirmAction = null;
  });

  // ---------------------------------------------------------------------------------------
  // Clipboard and actions

  function flash(row) {
    row.classList.add('flash');
    window.setTimeout(() => row.classList.remove('flash'), 150);
  }

  async function copy(alert, row) {
    flash(row);
    try {
      await navigator.clipboard.writeText(text(alert.clipboard.text).trim());
      say('Copied to the clipboard.');
    } catch {
      say('The clipboard could not be written.');
    }
  }

  async function perform(alert, button) {
    button.disabled = true;
    try {
      const url = `/api/v1/actions/${encodeURIComponent(alert.action.handle)}` +
        `?ticket=${encodeURIComponent(ticket)}`;
      const answer = await fetch(url, { method: 'POST', cache: 'no-store' });
      say(answer.ok ? kActionDone : kActionFailed);
    } catch {
      say(kActionFailed);
    }
  }

  // ---------------------------------------------------------------------------------------
  // One row of the page

  function actionElement(alert) {
    const action = alert.action;
    const label = text(action && action.description) || kActionAvailable;
    const address = action && action.type === 'Launch' ? webAddress(action.text) : null;
    if (address) {
      const link = document.createElement('a');
      link.className = 'action';
      link.href = address;
      link.target = '_blank';
      link.rel = 'noopener noreferrer';
      link.textContent = '!';
      link.title = label;
      link.setAttribute('aria-label', label);
      return link;
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'action';
    button.textContent = '!';
    if (action && action.type === 'SQL' && action.handle) {
      button.title = label;
      button.setAttribute('aria-label', label);
      button.addEventListener('click', () => confirmThen(alert, () => perform(alert, button)));
    } else {
      button.disabled = true;
      button.setAttribute('aria-label', 'No action');
    }
    return button;
  }

  function clipboardElement(alert, row) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'clip';
    button.textContent = 'C';
    const clip = alert.clipboard;
    if (clip && text(clip.text).trim() !== '') {
      const label = text(clip.description) || kClipboardAvailable;
      button.title = label;
      button.setAttribute('aria-label', `Copy: ${label}`);
      button.addEventListener('click', () => copy(alert, row));
    } else {
      button.disabled = true;
      button.setAttribute('aria-label', 'Nothing to copy');
    }
    return button;
  }

  function iconElement(alert) {
    const img = document.createElement('img');
    img.className = 'icon';
    img.width = 32;
    img.height = 32;
    img.alt = '';
    const one = ownPicture(alert.iconUrl);
    const two = ownPicture(alert.iconUrl2x);
    if (one) {
      img.src = one;
      if (two) img.srcset = `${one} 1x, ${two} 2x`;
    } else {
      img.hidden = true;
    }
    const tip = text(alert.tooltip);
    if (tip) img.title = tip;
    return img;
  }

  function rowElement(alert) {
    const row = document.createElement('li');
    row.className = 'alert';
    const buttons = document.createElement('span');
    buttons.className = 'buttons';
    buttons.append(actionElement(alert), clipboardElement(alert, row));
    const keyword = document.createElement('button');
    keyword.type = 'button';
    keyword.className = 'keyword';
    keyword.textContent = text(alert.keyword);
    const tip = text(alert.tooltip) || text(alert.title);
    if (tip) keyword.title = tip;
    keyword.setAttribute('aria-haspopup', 'dialog');
    keyword.addEventListener('click', () => zoom(alert));
    row.append(buttons, iconElement(alert), keyword);
    row.addEventListener('dblclick', (event) => {
      if (event.target === row) zoom(alert);
    });
    return row;
  }

  // ---------------------------------------------------------------------------------------
  // The page

  function show() {
    const count = state.alerts.length;
    const list = $('alerts');
    const last = page.lastShown(state.first, count);
    const rows = [];
    for (let n = state.first; n <= last && rows.length < page.shown; n += 1) {
      rows.push(rowElement(state.alerts[n - 1]));
    }
    list.replaceChildren(...rows);
    $('more').textContent = page.moreText(state.first, count);
    $('up').disabled = !page.scrolls(count) || state.first <= 1;
    $('down').disabled = !page.scrolls(count) || state.first >= page.scrollMax(count);
  }

  function move(step) {
    const count = state.alerts.length;
    const next = state.first + step;
    if (!page.scrolls(count) || next < 1 || next > page.scrollMax(count)) return;
    state.first = next;
    show();
  }

  $('up').addEventListener('click', () => move(-1));
  $('down').addEventListener('click', () => move(1));

  function showOverview(value) {
    const overview = $('overview');
    const s = text(value);
    overview.textContent = s;
    overview.hidden = s === '';
  }

  function showFailures(failures) {
    const box = $('failures');
    const list = Array.isArray(failures) ? failures : [];
    box.hidden = list.length === 0;
    box.querySelector('summary').textContent =
      list.length === 1 ? '1 rule failed' : `${list.length} rules failed`;
    box.querySelector('ul').replaceChildren(
      ...list.map((f) => {
        const item = document.createElement('li');
        item.textContent = `Rule ${text(f.rule)}: ${text(f.message)}`;
        return item;
      }),
    );
  }

  // Automation the browser can do: the zoom views of the alerts that ask for one, and a short
  // tone for those that ask for a sound (where the browser lets a page play one).
  function automate(alerts) {
    if (alerts.some((a) => a.playSound)) beep();
    alerts.filter((a) => a.autoPopup).forEach(zoom);
  }

  function beep() {
    try {
      const audio = new AudioContext();
      const tone = audio.createOscillator();
      tone.frequency.value = 880;
      tone.connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.15);
      tone.onended = () => audio.close();
    } catch {
      // No sound: the zoom view still tells.
    }
  }

  async function load(first) {
    if (state.loading) return;
    state.loading = true;
    $('panel').setAttribute('aria-busy', 'true');
    try {
      const answer = await fetch(`/api/v1/alerts?ticket=${encodeURIComponent(ticket)}`, {
        cache: 'no-store',
      });
      const body = await answer.json().catch(() => ({}));
      if (!answer.ok) {
        state.alerts = [];
        state.first = 1;
        show();
        say(`The alerts could not be loaded: ${text(body.error) || answer.status}`);
        return;
      }
      state.alerts = Array.isArray(body.alerts) ? body.alerts : [];
      if (first || page.startsOver(state.alerts.length, state.first)) state.first = 1;
      show();
      showOverview(body.overview);
      showFailures(body.failures);
      say('');
      if (first) automate(state.alerts);
    } catch {
      say('The alerts could not be loaded: the service does not answer.');
    } finally {
      state.loading = false;
      $('panel').setAttribute('aria-busy', 'false');
    }
  }

  $('refresh').addEventListener('click', () => load(false));

  // For tests and for a portal's own script in the same page: the page arithmetic.
  window.kivPanel = Object.freeze({ page });

  show();
  load(true);
})();
