// lumara-invoke against the built resource databases: the reader's surah in every edition, a juz,
// ranked searches in English, Urdu and Arabic, and a hadith search, as the page would send them.
//   node invoke_resources_test.mjs LUMARA_INVOKE RESOURCE_DIR
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";

const [invoke, resources] = process.argv.slice(2);
const requests = [
  ["quran_ready", {}],
  ["hadith_ready", {}],
  ["quran_surah", { surah: 1 }],
  ["quran_surah", { surah: 1, edition: "Dovrel" }],
  ["quran_surah", { surah: 1, edition: "Kasmandi" }],
  ["quran_juz", { juz: 30, edition: null }],
  ["quran_search", { query: "mercy forgiveness", limit: 80 }],
  ["quran_search", { query: "رحم کرنے والا", limit: 12, edition: "Kasmandi" }],
  ["quran_search", { query: "الرحمن الرحيم", limit: 12 }],
  ["quran_search", { query: 'light" OR NEAR(*', limit: 5 }],
  ["hadith_search", { query: "اللَّهُمَّ أَنْتَ رَبِّي", limit: 20 }],
];
const data = mkdtempSync(join(tmpdir(), "lumara-invoke-"));
try {
  const input = requests.map(([cmd, args]) => JSON.stringify({ cmd, args })).join("\n") + "\n";
  const out = execFileSync(invoke, ["--resources", resources, "--data", data], { input });
  const answers = out.toString().trim().split("\n").map((line) => JSON.parse(line));
  assert.equal(answers.length, requests.length);
  for (const [i, answer] of answers.entries()) {
    assert.ok("ok" in answer, `${requests[i][0]}: ${answer.err}`);
  }
  const [quranReady, hadithReady, brenwick, dovrel, kasmandi, juz30, english, urdu, arabic,
         syntax, hadith] = answers.map((a) => a.ok);
  assert.equal(quranReady, true);
  assert.equal(hadithReady, true);

  for (const surah of [brenwick, dovrel, kasmandi]) {
    assert.equal(surah.length, 7);
    assert.deepEqual(Object.keys(surah[0]), ["surah", "ayah", "ar", "en"]);
    assert.ok(surah[0].ar.startsWith("بِسْمِ"));
    assert.ok(surah.every((v) => v.en.length > 0));
  }
  assert.match(brenwick[0].en, /Entirely Merciful/);
  assert.match(dovrel[0].en, /most benevolent/);
  assert.match(kasmandi[0].en, /اللہ/);

  assert.deepEqual([juz30[0].surah, juz30[0].ayah], [78, 1]);
  assert.deepEqual([juz30.at(-1).surah, juz30.at(-1).ayah], [114, 6]);
  assert.equal(juz30.length, 564);

  assert.ok(english.length > 1 && english.length <= 80);
  assert.ok(english.some((v) => /mercy/i.test(v.en) && /forgiv/i.test(v.en)));
  // Ranked: a verse holding both words comes before verses holding one.
  assert.match(english[0].en, /mercy/i);
  assert.match(english[0].en, /forgiv/i);
  assert.ok(urdu.length > 0 && urdu.every((v) => /رحم|کرنے|والا/.test(v.en)));
  assert.ok(arabic.some((v) => v.surah === 1 && v.ayah === 3));
  assert.ok(syntax.length > 0 && syntax.length <= 5);

  assert.ok(hadith.length > 0);
  assert.deepEqual(Object.keys(hadith[0]), ["coll", "coll_en", "num", "grade", "grader", "text"]);
  assert.ok(hadith.every((h) => h.grade === "Sahih"));
  assert.ok(hadith.some((h) => h.coll === "bukhari" && h.num === "6306"));
  console.log("invoke resources: ok");
} finally {
  rmSync(data, { recursive: true, force: true });
}
