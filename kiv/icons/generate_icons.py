#!/usr/bin/env python3
"""Regenerates the numbered icon set of KIV (kiv/icons/png, icons.qrc, MANIFEST.tsv).

The pictures come from three freely licensed sources, installed for generation only:
  * Debian package tango-icon-theme (public domain): /usr/share/icons/Tango
  * npm package @iconify-json/flat-color-icons (MIT, Icons8)
  * npm package @iconify-json/fluent-emoji-flat (MIT, Microsoft Corporation)
SVG artwork is rasterised to 32 by 32 pixels with rsvg-convert (Debian librsvg2-bin). Every
picture also comes at 64 by 64 (png/NNNN@2x.png), drawn on screens with a device pixel ratio
above 1: rendered from the same vector original (Tango's scalable SVG for its pictures), or,
for a Tango bitmap that has no vector original, the bitmap with each pixel doubled. The
numbering is decided on the 32-pixel pictures alone.
The build never runs this script: it compiles the committed PNG files.

    apt-get install tango-icon-theme librsvg2-bin
    npm install --prefix /tmp/kiv-icons \
        @iconify-json/flat-color-icons@1.2.3 @iconify-json/fluent-emoji-flat@1.2.6
    python3 kiv/icons/generate_icons.py --npm /tmp/kiv-icons/node_modules
"""

import argparse
import hashlib
import json
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngio  # noqa: E402

COUNT = 679
SIZE = 32
HI_SIZE = 64  # the @2x variant
# Some of Tango's scalable drawings are not the originals of its 32-pixel bitmaps: the faces
# are orange in the bitmaps and yellow in the drawings, a few devices were drawn anew. A
# drawing whose 32-pixel reduction differs from the bitmap by more than this (mean difference
# per channel, 0 to 255) is taken for another picture, and the bitmap is doubled instead.
# With tango-icon-theme 0.8.90 the redrawn pictures differ by 30 or more and the others mostly
# by less than 29.
MAX_DRAWING_DIFFERENCE = 30

TANGO = "tango-icon-theme"
FLAT = "@iconify-json/flat-color-icons"
EMOJI = "@iconify-json/fluent-emoji-flat"
LICENCE = {TANGO: "Public domain", FLAT: "MIT", EMOJI: "MIT"}

# Numbers with a fixed role: the message symbols in two styles and the "no current record" sign.
KEYS = {
    1: "StopSign",
    2: "Question",
    3: "Exclamation",
    4: "Information",
    5: "StopSign2",
    6: "Question2",
    7: "Exclamation2",
    8: "Information2",
}
FIXED = {
    1: "t:actions/process-stop",
    2: "t:apps/help-browser",
    3: "t:status/dialog-warning",
    4: "x:information-tango",
    5: "e:stop-sign",
    6: "e:red-question-mark",
    7: "e:warning",
    8: "e:information",
    49: "x:no-current-record",
}

# Brand and product logos are left out of the set.
FLAT_BRANDS = {
    "android-os", "bbc", "cd-logo", "debian", "dribbble", "dvd-logo", "google", "icons8-cup",
    "ipad", "iphone", "kindle", "linux", "nook", "phone-android", "reddit", "steam", "stumbleupon",
    "tablet-android", "vlc", "wi-fi-logo", "wikipedia",
}

# Bare arrows, interface controls and camera or electronics details say nothing in an alert list.
FLAT_SKIPPED = re.compile(
    r"^((up|down|left|right)(-.*)?|collapse|expand|menu|minus|plus|cursor|frame|grid|"
    r"cable-release|capacitor|circuit|crystal-oscillator|electrical-.*|electro-devices|"
    r"flash-.*|close-up-mode|camera-.*|rotate-.*|.*-mode|landscape|night-.*|panorama|selfie|"
    r"slr-back-side|switch-camera|multiple-cameras|integrated-webcam|compact-camera|"
    r"old-time-camera|webcam|camcorder.*|film.*|photo-reel|stack-of-photos|clapperboard|"
    r"multiple-inputs|usb|nfc-sign|sim-card-chip|touchscreen-smartphone|two-smartphones|"
    r"multiple-smartphones|smartphone-tablet|generic-sorting-.*|alphabetical-sorting-.*|"
    r"numerical-sorting-.*|empty-filter|filled-filter|clear-filters|butting-in|dam|biomass|"
    r"biotech|entering-heaven-alive|light-at-the-end-of-tunnel|copyleft|no-video|"
    r"lock-landscape|lock-portrait|sound-recording-copyright|service-mark)$"
)

# Emoji that do not belong in a business alert set (religion, zodiac, weapons, vulgarity...).
EMOJI_EXCLUDED = re.compile(
    r"^(aquarius|aries|cancer|capricorn|gemini|leo|libra|ophiuchus|pisces|sagittarius|scorpio|"
    r"taurus|virgo|khanda|latin-cross|menorah|om|orthodox-cross|peace-symbol|place-of-worship|"
    r"star-and-crescent|star-of-david|wheel-of-dharma|yin-yang|atom-symbol|trident-emblem|"
    r"fleur-de-lis|transgender-.*|rainbow-flag|pirate-flag|dagger|crossed-swords|water-pistol|"
    r"bow-and-arrow|axe|bomb|cigarette|coffin|funeral-urn|headstone|pile-of-poo|middle-finger|"
    r"skull.*|kiss.*|couple.*|.*-kiss|love-hotel|church|mosque|synagogue|hindu-temple|kaaba|"
    r"shinto-shrine|prayer-beads|hamsa|nazar-amulet|japanese-.*|map-of-japan|.*-claus|"
    r"razor|syringe|drop-of-blood|pregnant-.*|breast-feeding|.*-vampire|.*-zombie|ogre|goblin|"
    r"troll|bikini|briefs|thong-sandal|lipstick|tongue|biting-lip|mouth|sake|.*beer.*|"
    r"wine-glass|cocktail-glass|tropical-drink|tumbler-glass|clinking-glasses|"
    r"bottle-with-popping-cork|slot-machine|man-.*|woman-.*|person-.*)$"
)
# People pictures kept from the emoji set, besides the generic ones matched in the tiers.
EMOJI_PEOPLE = {
    "bust-in-silhouette", "busts-in-silhouette", "office-worker", "handshake", "thumbs-up",
    "thumbs-down", "judge", "teacher", "student", "health-worker", "people-hugging", "old-man",
    "old-woman", "older-person", "baby", "child", "boy", "girl", "man", "woman", "person",
    "waving-hand", "clapping-hands", "raising-hands", "writing-hand", "ok-hand", "folded-hands",
    "speaking-head", "detective", "police-officer", "guard", "technologist", "scientist",
    "mechanic", "construction-worker", "firefighter", "pilot", "cook", "farmer", "artist",
    "singer", "astronaut", "factory-worker", "person-raising-hand", "person-gesturing-no",
    "person-gesturing-ok", "person-shrugging", "person-in-manual-wheelchair", "person-walking",
    "person-running", "person-bowing", "person-tipping-hand", "person-facepalming",
    "person-frowning", "person-pouting", "person-in-bed", "person-in-tuxedo", "person-with-crown",
    "person-standing", "person-white-hair", "person-beard", "crossed-fingers", "victory-hand",
    "raised-hand", "index-pointing-up", "backhand-index-pointing-up", "open-hands",
    "palms-up-together", "flexed-biceps", "brain", "eyes", "eye", "ear", "footprints",
    "prince", "princess", "baby-angel",
}

# Ordered groups: alert-like pictures first, then the everyday subjects of membership alerts.
# Each entry is "source:name" with source t (Tango), f (flat colour icons) or e (emoji);
# a name may be a regular expression anchored at both ends.
TIERS = [
    # Alerts, errors, warnings, prohibitions.
    "e:red-exclamation-mark e:double-exclamation-mark e:exclamation-question-mark "
    "e:white-exclamation-mark e:white-question-mark e:no-entry e:prohibited e:cross-mark "
    "e:cross-mark-button e:sos-button e:police-car-light e:bell e:bell-with-slash e:alarm-clock "
    "e:megaphone e:loudspeaker e:construction e:vertical-traffic-light e:horizontal-traffic-light "
    "e:high-voltage e:fire e:collision e:anger-symbol e:radioactive e:biohazard e:hourglass-done "
    "e:hourglass-not-done e:stopwatch e:timer-clock e:lock e:locked e:locked-with-key "
    "e:stop-button e:name-badge e:no-one-under-eighteen e:no-mobile-phones e:no-smoking "
    "e:children-crossing e:check-mark-button e:check-mark e:check-box-with-check e:ng-button "
    "t:status/dialog-error t:emblem-important t:emblem-unreadable t:emblem-readonly "
    "t:status/weather-severe-alert t:status/software-update-urgent t:status/network-error "
    "t:status/printer-error t:status/battery-caution t:status/image-missing t:actions/edit-delete "
    "f:high-priority f:medium-priority f:low-priority f:cancel f:disclaimer f:info f:about "
    "f:expired f:overtime f:alarm-clock f:approval f:ok f:checkmark f:disapprove f:approve "
    "f:biohazard f:do-not-inhale f:do-not-insert f:do-not-mix f:bad-decision f:good-decision "
    "f:no-idea f:questions f:faq f:answers f:factory-breakdown f:empty-battery f:low-battery "
    "f:missed-call f:end-call f:broken-link f:lock f:unlock f:privacy",
    # Coloured status signs.
    "e:red-circle e:orange-circle e:yellow-circle e:green-circle e:blue-circle e:purple-circle "
    "e:black-circle e:white-circle e:hollow-red-circle e:red-square e:orange-square "
    "e:yellow-square e:green-square e:blue-square e:red-triangle e:red-triangle-pointed-down "
    "e:large-orange-diamond e:large-blue-diamond e:new-button e:free-button e:up-button "
    "e:ok-button e:cool-button e:id-button e:vs-button e:hundred-points e:keycap-.* "
    "e:red-heart e:broken-heart",
    # Money, payments and sales.
    "e:money-bag e:dollar-banknote e:euro-banknote e:pound-banknote e:yen-banknote "
    "e:money-with-wings e:coin e:credit-card e:receipt e:heavy-dollar-sign e:currency-exchange "
    "e:chart-increasing e:chart-decreasing e:bar-chart e:balance-scale e:bank e:atm-sign "
    "e:gem-stone e:money-mouth-face e:shopping-cart e:shopping-bags e:label "
    "f:money-transfer f:currency-exchange f:paid f:debt f:donate f:sales-performance f:bullish "
    "f:bearish f:positive-dynamic f:negative-dynamic f:candle-sticks f:shop f:advertising "
    "f:collect f:safe f:calculator t:apps/accessories-calculator",
    # Dates, time and deadlines.
    "e:calendar e:spiral-calendar e:tear-off-calendar e:watch e:mantelpiece-clock "
    "e:.*-oclock "
    "f:calendar f:planner f:clock f:timeline f:leave t:apps/office-calendar "
    "t:mimetypes/x-office-calendar t:actions/appointment-new",
    # People, members and contacts.
    "e:bust-in-silhouette e:busts-in-silhouette e:person e:man e:woman e:office-worker "
    "e:handshake e:thumbs-up e:thumbs-down e:people-hugging e:old-man e:old-woman "
    "e:older-person e:baby e:child e:student e:teacher e:health-worker e:judge e:waving-hand "
    "e:clapping-hands e:raising-hands e:writing-hand e:folded-hands e:speaking-head "
    "e:identification-card e:name-badge e:graduation-cap e:crown "
    "f:businessman f:businesswoman f:manager f:assistant f:customer-support f:online-support "
    "f:conference-call f:collaboration f:contacts f:business-contact f:address-book "
    "f:department f:organization f:org-unit f:genealogy f:invite f:reading f:graduation-cap "
    "f:diploma-1 f:diploma-2 f:vip f:podium-with-speaker f:podium-with-audience "
    "f:podium-without-speaker f:voice-presentation f:like f:dislike f:rating f:ratings "
    "f:feedback f:comments f:survey "
    "t:apps/system-users t:actions/contact-new t:actions/address-book-new "
    "t:mimetypes/x-office-address-book t:places/network-workgroup t:emotes/face-smile "
    "t:emotes/face-sad t:emotes/face-plain",
    # Documents, files and records.
    "e:page-facing-up e:page-with-curl e:memo e:clipboard e:file-folder e:open-file-folder "
    "e:card-index e:card-index-dividers e:card-file-box e:file-cabinet e:ledger e:notebook "
    "e:spiral-notepad e:bookmark-tabs e:scroll e:newspaper e:rolled-up-newspaper e:books "
    "e:open-book e:closed-book e:pushpin e:round-pushpin e:paperclip e:linked-paperclips "
    "e:pencil e:pen e:fountain-pen e:black-nib e:straight-ruler e:triangular-ruler "
    "e:scissors e:wastebasket e:magnifying-glass-tilted-left e:placard e:ballot-box-with-ballot "
    "f:document f:file f:folder f:opened-folder f:data-sheet f:filing-cabinet f:view-details "
    "f:list f:todo-list f:rules f:template f:signature f:fine-print f:news f:library "
    "f:survey f:inspection f:bookmark f:search f:database f:data-backup f:data-protection "
    "f:data-encryption f:data-recovery f:accept-database f:add-database f:delete-database "
    "f:add-row f:delete-row f:add-column f:delete-column f:print f:empty-trash f:full-trash "
    "t:mimetypes/x-office-document t:mimetypes/x-office-spreadsheet "
    "t:mimetypes/x-office-presentation t:mimetypes/text-x-generic t:actions/document-new "
    "t:actions/document-open t:actions/document-save t:actions/document-print "
    "t:actions/document-properties t:places/folder t:status/folder-open t:devices/printer "
    "t:places/user-trash t:status/user-trash-full t:mimetypes/application-certificate "
    "t:actions/edit-find t:actions/system-search t:actions/bookmark-new t:actions/edit-paste "
    "t:actions/edit-copy",
    # Mail and messages.
    "e:envelope e:e-mail e:incoming-envelope e:envelope-with-arrow e:love-letter "
    "e:inbox-tray e:outbox-tray e:package e:postbox e:closed-mailbox-with-raised-flag "
    "e:open-mailbox-with-raised-flag e:closed-mailbox-with-lowered-flag "
    "e:open-mailbox-with-lowered-flag e:speech-balloon e:left-speech-bubble e:thought-balloon "
    "f:sms f:mms f:voicemail f:share f:feed-in f:in-transit f:shipped f:package f:import "
    "f:export f:upload f:download "
    "t:apps/internet-mail t:actions/mail-message-new t:actions/mail-forward "
    "t:actions/mail-reply-sender t:actions/mail-reply-all t:actions/mail-send-receive "
    "t:actions/mail-mark-junk t:actions/mail-mark-not-junk t:status/mail-attachment "
    "t:apps/internet-group-chat t:apps/internet-news-reader",
    # Telephone.
    "e:telephone e:telephone-receiver e:mobile-phone e:mobile-phone-with-arrow "
    "e:mobile-phone-off e:pager e:fax-machine e:vibration-mode e:antenna-bars "
    "f:phone f:cell-phone f:call-transfer f:callback f:headset f:video-call f:sim-card",
    # Flags, stars and awards.
    "e:triangular-flag e:chequered-flag e:crossed-flags e:black-flag e:white-flag "
    "e:star e:glowing-star e:shooting-star e:sparkles e:sparkle e:dizzy e:trophy "
    "e:1st-place-medal e:2nd-place-medal e:3rd-place-medal e:sports-medal e:military-medal "
    "e:reminder-ribbon e:ribbon e:wrapped-gift e:party-popper e:confetti-ball e:birthday-cake "
    "e:bullseye e:admission-tickets e:ticket "
    "t:emblems/emblem-favorite",
    # Security and keys.
    "e:key e:old-key e:unlocked e:locked-with-pen e:shield t:actions/system-lock-screen "
    "t:status/network-wireless-encrypted f:key f:lock-portrait f:lock-landscape",
    # Buildings, travel and delivery.
    "e:office-building e:classical-building e:house e:house-with-garden e:hospital e:school "
    "e:post-office e:hotel e:factory e:department-store e:convenience-store e:stadium "
    "e:building-construction e:airplane e:airplane-departure e:airplane-arrival e:automobile "
    "e:taxi e:bus e:train e:delivery-truck e:articulated-lorry e:ambulance e:luggage "
    "e:world-map e:globe-with-meridians e:globe-showing-europe-africa "
    "e:globe-showing-americas e:globe-showing-asia-australia e:compass "
    "f:home f:factory f:globe f:automotive f:engineering f:services f:settings "
    "t:actions/go-home t:places/user-home t:apps/internet-web-browser",
    # Work and office objects.
    "e:briefcase e:laptop e:desktop-computer e:printer e:keyboard e:computer-mouse "
    "e:floppy-disk e:optical-disk e:light-bulb e:gear e:hammer-and-wrench e:toolbox e:wrench "
    "e:link e:satellite-antenna e:television e:radio e:camera e:video-camera e:battery "
    "e:low-battery e:electric-plug e:magnet e:hammer e:nut-and-bolt e:stethoscope e:pill "
    "e:adhesive-bandage e:thermometer e:microscope e:test-tube e:hot-beverage "
    "e:teacup-without-handle "
    "f:briefcase f:business f:idea f:puzzle f:workflow f:process f:flow-chart f:mind-map "
    "f:tree-structure f:statistics f:bar-chart f:pie-chart f:line-chart f:area-chart "
    "f:doughnut-chart f:combo-chart f:scatter-plot f:radar-plot f:heat-map f:grid "
    "t:devices/computer t:devices/video-display t:devices/input-keyboard t:places/network-server "
    "t:devices/drive-harddisk t:apps/system-software-update t:status/software-update-available "
    "t:actions/view-refresh t:actions/system-shutdown t:actions/system-log-out",
    # Weather and seasons.
    "e:sun e:sun-behind-cloud e:cloud e:cloud-with-rain e:cloud-with-lightning-and-rain "
    "e:cloud-with-snow e:snowflake e:umbrella-with-rain-drops e:rainbow e:tornado e:fog "
    "t:status/weather-.*",
    # Moods.
    "e:grinning-face e:slightly-smiling-face e:smiling-face-with-smiling-eyes e:winking-face "
    "e:thinking-face e:neutral-face e:expressionless-face e:unamused-face "
    "e:slightly-frowning-face e:frowning-face e:worried-face e:crying-face e:angry-face "
    "e:pouting-face e:face-screaming-in-fear e:face-with-head-bandage "
    "e:face-with-thermometer e:face-with-medical-mask e:sleeping-face e:partying-face "
    "e:star-struck e:smiling-face-with-sunglasses e:zipper-mouth-face e:shushing-face "
    "t:emotes/.*",
]

# After the groups, what is left fills the set in this order until it holds COUNT pictures.
FILL = [
    "f:.*", "t:(apps|places|devices|mimetypes|status|emblems)/.*", "e:@Objects", "e:@Symbols",
    "e:@Travel & Places", "e:@Activities", "e:@Smileys & Emotion", "e:@People & Body",
    "t:.*", "e:@Animals & Nature", "e:@Food & Drink",
]


def run_rsvg(svg, size=SIZE):
    """Rasterises an SVG text to size x size RGBA pixels."""
    png = subprocess.run(
        ["rsvg-convert", "-w", str(size), "-h", str(size), "-f", "png"],
        input=svg.encode("utf-8"), capture_output=True, check=True).stdout
    width, height, rgba = pngio.read_rgba(png)
    assert (width, height) == (size, size)
    return rgba


def doubled(rgba, size):
    """A size x size RGBA picture at twice the size, each pixel repeated in a 2 x 2 block."""
    out = bytearray()
    for y in range(size):
        row = bytearray()
        for x in range(size):
            pixel = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            row += pixel + pixel
        out += row + row
    return bytes(out)


def halved_difference(hi, rgba):
    """Mean difference per channel between a 2*SIZE picture reduced to SIZE (each 2 x 2 block
    averaged) and a SIZE picture, colours weighted by their opacity."""
    def weighted(pixels, i):
        alpha = pixels[i + 3]
        return [pixels[i + c] * alpha / 255 for c in range(3)] + [alpha]

    total = 0.0
    for y in range(SIZE):
        for x in range(SIZE):
            blocks = [weighted(hi, ((2 * y + dy) * 2 * SIZE + 2 * x + dx) * 4)
                      for dy in (0, 1) for dx in (0, 1)]
            own = weighted(rgba, (y * SIZE + x) * 4)
            total += sum(abs(sum(b[c] for b in blocks) / 4 - own[c]) for c in range(4))
    return total / (SIZE * SIZE * 4)


def iconify_svg(collection, name):
    icons = collection["icons"]
    icon = icons[name]
    width = icon.get("width", collection.get("width", 16))
    height = icon.get("height", collection.get("height", 16))
    return width, height, icon["body"]


def standalone(width, height, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%s" height="%s" viewBox="0 0 %s %s">%s</svg>'
            % (width, height, width, height, body))


class Sources:
    def __init__(self, tango_dir, npm_dir):
        self.tango_dir = tango_dir
        self.flat = json.load(open(os.path.join(npm_dir, FLAT, "icons.json")))
        self.emoji = json.load(open(os.path.join(npm_dir, EMOJI, "icons.json")))
        self.emoji_categories = json.load(
            open(os.path.join(npm_dir, EMOJI, "metadata.json")))["categories"]
        self.versions = {
            FLAT: json.load(open(os.path.join(npm_dir, FLAT, "package.json")))["version"],
            EMOJI: json.load(open(os.path.join(npm_dir, EMOJI, "package.json")))["version"],
            TANGO: subprocess.run(["dpkg-query", "-W", "-f", "${Version}", TANGO],
                                  capture_output=True, text=True).stdout.strip() or "unknown",
        }
        self.names = {"t": self._tango_names(), "f": self._flat_names(), "e": self._emoji_names()}
        self._cache = {}

    def _tango_names(self):
        # Most files of the theme are links to a few real files: count each real file once.
        root = os.path.join(self.tango_dir, "%dx%d" % (SIZE, SIZE))
        names = []
        for folder, _, files in sorted(os.walk(root)):
            for f in sorted(files):
                path = os.path.join(folder, f)
                if f.endswith(".png") and not os.path.islink(path):
                    names.append(os.path.relpath(path, root)[:-4])
        return names

    def _flat_names(self):
        return [n for n in self.flat["icons"] if n not in FLAT_BRANDS and not FLAT_SKIPPED.match(n)]

    def _emoji_names(self):
        icons = self.emoji["icons"]
        tone = r"-(medium-light|medium-dark|light|medium|dark)"

        def skin_tone_variant(name):
            base = re.sub("(%s){1,2}$" % tone, "", name)
            return base != name and base in icons

        return [n for n in icons if not skin_tone_variant(n)]

    def rgba(self, ref):
        if ref not in self._cache:
            self._cache[ref] = self._load(ref)
        return self._cache[ref]

    def _load(self, ref):
        kind, name = ref.split(":", 1)
        if kind == "t":
            path = os.path.join(self.tango_dir, "%dx%d" % (SIZE, SIZE), name + ".png")
            with open(path, "rb") as f:
                data = f.read()
            width, height, rgba = pngio.read_rgba(data)
            return rgba if (width, height) == (SIZE, SIZE) else None
        if kind == "f":
            return run_rsvg(standalone(*iconify_svg(self.flat, name)))
        if kind == "e":
            return run_rsvg(standalone(*iconify_svg(self.emoji, name)))
        if name == "information-tango":
            return run_rsvg(self.tango_information())
        if name == "no-current-record":
            return run_rsvg(self.no_current_record())
        raise KeyError(ref)

    def rgba_hi(self, ref):
        """The HI_SIZE picture of ref, from its vector original where there is one."""
        kind, name = ref.split(":", 1)
        if kind == "t":
            bitmap = self.rgba(ref)
            path = os.path.join(self.tango_dir, "scalable", name + ".svg")
            if os.path.exists(path):
                hi = run_rsvg(open(path, encoding="utf-8").read(), HI_SIZE)
                if halved_difference(hi, bitmap) <= MAX_DRAWING_DIFFERENCE:
                    return hi
            return doubled(bitmap, SIZE)
        if kind == "f":
            return run_rsvg(standalone(*iconify_svg(self.flat, name)), HI_SIZE)
        if kind == "e":
            return run_rsvg(standalone(*iconify_svg(self.emoji, name)), HI_SIZE)
        if name == "information-tango":
            return run_rsvg(self.tango_information(), HI_SIZE)
        if name == "no-current-record":
            return run_rsvg(self.no_current_record(), HI_SIZE)
        raise KeyError(ref)

    def tango_information(self):
        # Tango's help sign with its question mark replaced by a letter i, so that the first
        # four symbols share one style.
        path = os.path.join(self.tango_dir, "scalable", "apps", "help-browser.svg")
        svg = open(path, encoding="utf-8").read()
        letter = ("M -23.75,5.875 L -17.65625,5.875 L -17.65625,11.5 L -23.75,11.5 z "
                  "M -23.75,13.75 L -17.65625,13.75 L -17.65625,31.125 L -23.75,31.125 z")
        changed = re.sub(r'(id="path1554"\s*d=")[^"]*(")',
                         lambda m: m.group(1) + letter + m.group(2), svg)
        if changed == svg:
            raise RuntimeError("help-browser.svg has an unexpected layout")
        return changed

    def no_current_record(self):
        # A grey silhouette (nobody) crossed by a prohibition sign: no record is open.
        w1, h1, person = iconify_svg(self.emoji, "bust-in-silhouette")
        w2, h2, sign = iconify_svg(self.emoji, "prohibited")
        return ('<svg xmlns="http://www.w3.org/2000/svg" '
                'width="32" height="32" viewBox="0 0 32 32">'
                '<svg x="0" y="0" width="26" height="26" viewBox="0 0 %s %s">%s</svg>'
                '<svg x="13" y="13" width="19" height="19" viewBox="0 0 %s %s">%s</svg></svg>'
                % (w1, h1, person, w2, h2, sign))

    def describe(self, ref):
        kind, name = ref.split(":", 1)
        if kind == "t":
            return TANGO, name
        if kind == "f":
            return FLAT, name
        if kind == "e":
            return EMOJI, name
        if name == "information-tango":
            return TANGO, "apps/help-browser (letter i in place of the question mark)"
        return EMOJI, "bust-in-silhouette with prohibited"

    def expand(self, pattern):
        kind, name = pattern.split(":", 1)
        if kind == "e" and name.startswith("@"):
            names = self.emoji_categories[name[1:]]
            allowed = set(self.names["e"])
            return ["e:" + n for n in names if n in allowed]
        rx = re.compile("^(%s)$" % name)
        # Tango names are matched with or without their folder.
        return ["%s:%s" % (kind, n) for n in self.names[kind]
                if rx.match(n) or (kind == "t" and rx.match(n.split("/")[-1]))]


def allowed(ref):
    kind, name = ref.split(":", 1)
    if kind == "e" and EMOJI_EXCLUDED.match(name) and name not in EMOJI_PEOPLE:
        return False
    return True


def choose(sources):
    """Numbers the pictures: fixed roles first, then the groups in order, skipping duplicates."""
    seen = set()

    def usable(ref):
        rgba = sources.rgba(ref)
        if rgba is None or not any(rgba[3::4]):
            return False
        key = hashlib.sha256(pngio.normalise(rgba)).digest()
        if key in seen:
            return False
        seen.add(key)
        return True

    chosen = {}
    for number, ref in sorted(FIXED.items()):
        if not usable(ref):
            raise RuntimeError("fixed picture %d is unusable" % number)
        chosen[number] = ref
    free = [n for n in range(1, COUNT + 1) if n not in FIXED]
    used = set(FIXED.values())
    patterns = [p for group in TIERS for p in group.split()] + FILL
    for pattern in patterns:
        for ref in sources.expand(pattern):
            if not free:
                return chosen
            if ref in used or not allowed(ref):
                continue
            used.add(ref)
            if usable(ref):
                chosen[free.pop(0)] = ref
    if free:
        raise RuntimeError("only %d pictures available" % len(chosen))
    return chosen


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tango", default="/usr/share/icons/Tango")
    parser.add_argument("--npm", required=True, help="node_modules folder holding @iconify-json")
    parser.add_argument("--out", default=here)
    args = parser.parse_args()

    sources = Sources(args.tango, args.npm)
    chosen = choose(sources)
    assert sorted(chosen) == list(range(1, COUNT + 1)), "numbering has gaps"

    png_dir = os.path.join(args.out, "png")
    os.makedirs(png_dir, exist_ok=True)
    for f in os.listdir(png_dir):
        if f.endswith(".png"):
            os.remove(os.path.join(png_dir, f))
    manifest = ["number\tkey\tpackage\tversion\tname\tlicence"]
    qrc = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '  <qresource prefix="/kiv/icons">',
           '    <!-- Stored as it is: its lines are read as soon as the panel names its first',
           '         pictures for screen readers, with no decompression at start. -->',
           '    <file compression-algorithm="none">MANIFEST.tsv</file>']
    for n in range(1, COUNT + 1):
        ref = chosen[n]
        rgba = pngio.normalise(sources.rgba(ref))
        file_name = "%04d.png" % n
        with open(os.path.join(png_dir, file_name), "wb") as f:
            f.write(pngio.write_rgba(SIZE, SIZE, rgba))
        hi_name = "%04d@2x.png" % n
        with open(os.path.join(png_dir, hi_name), "wb") as f:
            # Packed by trying a few lossless layouts and filters. The 32-pixel files keep the
            # plain encoding they were first committed with, so that regenerating them with
            # the same packages leaves them byte for byte as they are.
            hi = pngio.normalise(sources.rgba_hi(ref))
            f.write(pngio.write_rgba_small(HI_SIZE, HI_SIZE, hi))
        package, name = sources.describe(ref)
        manifest.append("\t".join([str(n), KEYS.get(n, ""), package, sources.versions[package],
                                   name, LICENCE[package]]))
        qrc.append("    <file>png/%s</file>" % file_name)
        qrc.append("    <file>png/%s</file>" % hi_name)
    qrc += ["  </qresource>", "</RCC>"]
    with open(os.path.join(args.out, "icons.qrc"), "w") as f:
        f.write("\n".join(qrc) + "\n")
    with open(os.path.join(args.out, "MANIFEST.tsv"), "w") as f:
        f.write("\n".join(manifest) + "\n")
    print("wrote %d pictures, each also at %d pixels, to %s" % (COUNT, HI_SIZE, png_dir))


if __name__ == "__main__":
    main()
