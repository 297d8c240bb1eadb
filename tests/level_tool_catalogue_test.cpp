// `tarnby-level catalogue` on real files: the demo data's page read back (every usable
// tile once, in palette order, each inlined picture decoded and compared with the
// editor's own composition), findings beside their tiles, a write that cannot complete
// leaving the earlier page whole, and the page shown in a real headless browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "catalogue/catalogue.h"
#include "level/level.h"
#include "tests/level_tool_support.h"
#include "views/compose.h"
#include "views/palette_layout.h"
#include "views/sheet_decode.h"

namespace {

// RFC 4648 base64 without line breaks; empty on any other byte.
std::string from_base64(const std::string &text) {
  static const std::string DIGITS =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned long group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    size_t value = DIGITS.find(c);
    if (value == std::string::npos) return "";
    group = group << 6 | value;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(group >> bits & 0xFF);
    }
  }
  return out;
}

struct PageRow {
  int entry;
  std::string html;             // the row's markup
};

// The page's tile rows in page order.
std::vector<PageRow> page_rows(const std::string &page) {
  std::vector<PageRow> rows;
  const std::string start = "<tr id=\"entry-";
  for (size_t at = page.find(start); at != std::string::npos; at = page.find(start, at + 1)) {
    size_t end = page.find("</tr>", at);
    rows.push_back({atoi(page.c_str() + at + start.size()), page.substr(at, end - at)});
  }
  return rows;
}

// The decoded picture of the row's <img class="KIND">; null when there is none.
std::unique_ptr<DecodedSheet> row_picture(const std::string &row, const std::string &kind) {
  const std::string tag = "<img class=\"" + kind + "\"", data = "src=\"data:image/png;base64,";
  size_t at = row.find(tag);
  if (at == std::string::npos || (at = row.find(data, at)) == std::string::npos) return nullptr;
  at += data.size();
  std::string png = from_base64(row.substr(at, row.find('"', at) - at));
  return decode_sheet_bytes(reinterpret_cast<const unsigned char *>(png.data()), png.size());
}

// Where the decoded picture first differs from the expected RGB pixels; empty when equal.
std::string compare(const DecodedSheet *picture, const std::vector<unsigned char> &rgb, int w, int h) {
  if (!picture) return "no picture";
  if (picture->width != w || picture->height != h || picture->depth != 3)
    return "picture " + std::to_string(picture->width) + "x" + std::to_string(picture->height) +
           "x" + std::to_string(picture->depth) + ", expected " + std::to_string(w) + "x" +
           std::to_string(h) + "x3";
  for (size_t i = 0; i < rgb.size(); i++)
    if (picture->pixels[i] != rgb[i])
      return "pixel (" + std::to_string(i / 3 % w) + ", " + std::to_string(i / 3 / w) + ") differs";
  return "";
}

// The tile as the editor view paints it: its cells' graphics, each composed as a cell.
std::vector<unsigned char> view_pixels(const SheetImage &sheet, const TileDef &tile) {
  const int w = tile.width * CELL_PIXELS, h = tile.height * CELL_PIXELS;
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  for (int i = 0; i < tile.height; i++)
    for (int j = 0; j < tile.width; j++)
      compose_cell(sheet,
                   shown_graphic(graphic_index(static_cast<long long>(tile.over) + j,
                                               static_cast<long long>(tile.down) + i)),
                   rgb.data() + (i * CELL_PIXELS * w + j * CELL_PIXELS) * 3, w * 3);
  return rgb;
}

void load_demo_catalogue() {
  tileCatalogue = TileCatalogue();
  FILE *in = fopen(demo_path("Scenery.txt").c_str(), "r");
  ASSERT_NE(in, nullptr);
  parse_scenery(in);
  fclose(in);
}

// The demo page lists every usable tile once, in the palette's order, and its pictures
// are the palette button's and the view's, pixel for pixel.
TEST(LevelToolCatalogue, DemoPageShowsEveryTileAsTheEditorDoes) {
  TestFolder scratch;
  ToolRun run = run_tool(scratch.path, "catalogue --assets '" + demo_path("") + "' page.html");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const std::string page = read_file(scratch.path + "/page.html");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos) << "the page must need no network";
  EXPECT_NE(page.find("<p class=\"summary\">No findings.</p>"), std::string::npos);

  load_demo_catalogue();
  std::unique_ptr<DecodedSheet> decoded = decode_sheet(demo_path("gfx.png").c_str());
  ASSERT_TRUE(decoded);
  const SheetImage sheet = sheet_view(decoded.get());
  std::vector<PaletteButton> palette = layout_palette(tileCatalogue, TILE_SELECTION_WIDTH);
  std::vector<PageRow> rows = page_rows(page);
  ASSERT_EQ(rows.size(), palette.size());
  ASSERT_EQ(static_cast<int>(rows.size()), tileCatalogue.lastEntry);
  for (size_t i = 0; i < rows.size(); i++) {
    const int entry = palette[i].entry;
    ASSERT_EQ(rows[i].entry, entry) << "row " << i;
    const TileDef &tile = tileCatalogue.entries[entry];
    std::vector<unsigned char> expected(tile.width * tile.height * CELL_PIXELS * CELL_PIXELS * 3);
    compose_tile_image(sheet, tile, expected.data());
    EXPECT_EQ(compare(row_picture(rows[i].html, "palette").get(), expected, tile.width * 16,
                      tile.height * 16),
              "")
        << tile.name << ", palette";
    EXPECT_EQ(compare(row_picture(rows[i].html, "view").get(), view_pixels(sheet, tile),
                      tile.width * 16, tile.height * 16),
              "")
        << tile.name << ", view";
    EXPECT_NE(rows[i].html.find(std::string("<span class=\"char\">") + tile.shortForm + "</span>"),
              std::string::npos)
        << tile.name;
    EXPECT_NE(rows[i].html.find(tile.name), std::string::npos) << tile.name;
  }
}

// The page opens with one line a finding, each a link to the row of its tile or to the
// file's own findings; a tile's findings stand in its own row; the file's own, and the
// last section's, above the table; characters hard to see are spelled out.
TEST(LevelToolCatalogue, FindingsBesideTheirTiles) {
  TestFolder scratch;
  write_file(scratch.path + "/gfx.png", read_file(demo_path("gfx.png")));
  write_file(scratch.path + "/Scenery.txt",
             "[Sky]\nShortForm =  \nOver = 29\nDown = 9\n"
             "[Dirt]\nShortForm = d\nOver = 1\n[Mud <&>]\nShortForm = d\nOver = 2\n"
             "[Hole]\nOver = 3\n[High]\nShortForm = \xe9\nOver = 4\n[End]\nOver = 5\n");
  ToolRun run = run_tool(scratch.path, "catalogue page.html");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = read_file(scratch.path + "/page.html");
  std::vector<PageRow> rows = page_rows(page);
  ASSERT_EQ(rows.size(), 5u);
  const std::string duplicate =
      "line 6: character &#39;d&#39; also stands for section &#39;Mud &lt;&amp;&gt;&#39; (line "
      "9), which level files read it as; cells painted with tile &#39;Dirt&#39; become section "
      "&#39;Mud &lt;&amp;&gt;&#39; after Save and Open";
  EXPECT_NE(rows[1].html.find(duplicate), std::string::npos) << rows[1].html;
  EXPECT_EQ(rows[2].html.find("<li>"), std::string::npos) << rows[2].html;
  EXPECT_NE(rows[0].html.find("<span class=\"char\">space</span>"), std::string::npos);
  EXPECT_NE(rows[3].html.find("<span class=\"char\">NUL</span>"), std::string::npos);
  EXPECT_NE(rows[4].html.find("<span class=\"char\">byte 0xE9</span>"), std::string::npos);
  const size_t table = page.find("<table>");
  EXPECT_LT(page.find("no section gives the start point"), table);
  EXPECT_LT(page.find("section &#39;End&#39; is the last the editor reads"), table);
  const size_t summary = page.find("<ul class=\"summary\">");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_LT(summary, page.find("<h2 id=\"about-the-file\">"));
  const std::string links = page.substr(summary, page.find("</ul>", summary) - summary);
  EXPECT_NE(links.find("<li><a href=\"#about-the-file\">line 1: the file</a> <span "
                       "class=\"note\">(no-start-section)</span></li>"),
            std::string::npos) << links;
  EXPECT_NE(links.find("<li><a href=\"#entry-1\">line 6: tile &#39;Dirt&#39;</a> <span "
                       "class=\"note\">(duplicate-character)</span></li>"),
            std::string::npos) << links;
  EXPECT_NE(rows[1].html.find("<tr id=\"entry-1\""), std::string::npos);
  // Every link has its target, and there is one a finding.
  size_t count = 0;
  for (size_t at = links.find("href=\"#"); at != std::string::npos; at = links.find("href=\"#", at + 1)) {
    const std::string target = links.substr(at + 7, links.find('"', at + 7) - at - 7);
    EXPECT_NE(page.find("id=\"" + target + "\""), std::string::npos) << target;
    count++;
  }
  ToolRun scenery = run_tool(scratch.path, "scenery");
  EXPECT_EQ(count, static_cast<size_t>(std::count(scenery.out.begin(), scenery.out.end(), '\n')));
}

// Catalogues whose tile sizes the palette's layout must get through: the page is
// written within a time limit, with a row for each usable tile, in the palette's order.
TEST(LevelToolCatalogue, APageOfAnyTileSizesEnds) {
  const struct {
    const char *description, *scenery;
    std::vector<int> entries;   // the page's rows
  } cases[] = {
      {"the final, unusable section is the tallest",
       "[Sky]\nShortForm = .\n[Two high]\nShortForm = t\nHeight = 1\n"
       "[End]\nShortForm = e\nHeight = 9\n",
       {1, 0}},
  };
  TestFolder scratch;
  write_file(scratch.path + "/gfx.png", read_file(demo_path("gfx.png")));
  for (const auto &c : cases) {
    write_file(scratch.path + "/Scenery.txt", c.scenery);
    ToolRun run = run_tool(scratch.path, "catalogue page.html", "timeout 20");
    ASSERT_EQ(run.status, 0) << "case: " << c.description << "\n" << run.err;
    std::vector<int> entries;
    for (const PageRow &row : page_rows(read_file(scratch.path + "/page.html")))
      entries.push_back(row.entry);
    EXPECT_EQ(entries, c.entries) << "case: " << c.description;
  }
}

// A page that cannot be written whole says why, exits 2 and leaves the earlier file as
// it was, with no temporary file beside it.
TEST(LevelToolCatalogue, FailedWriteLeavesTheEarlierPage) {
  TestFolder scratch;
  const std::string &folder = scratch.path;
  write_file(folder + "/plain", "a file, not a folder");
  const std::string demo = "--assets '" + demo_path("") + "' ";
  const struct {
    const char *description, *prefix;
    std::string args, err;
  } cases[] = {
      {"the file-size limit stops the write", "ulimit -f 1;", demo + "page.html",
       "tarnby-level: cannot write 'page.html': File too large\n"},
      {"a folder that is a file", "", demo + "plain/page.html",
       "tarnby-level: cannot write 'plain/page.html': Not a directory\n"},
      {"no page named", "", demo, "tarnby-level: catalogue takes one page file to write (see --help)\n"},
  };
  for (const auto &c : cases) {
    write_file(folder + "/page.html", EARLIER_PAGE);
    ToolRun run = run_tool(folder, "catalogue " + c.args, c.prefix);
    EXPECT_EQ(run.status, 2) << "case: " << c.description;
    EXPECT_EQ(run.err, c.err) << "case: " << c.description;
    EXPECT_EQ(read_file(folder + "/page.html"), EARLIER_PAGE) << "case: " << c.description;
    EXPECT_EQ(folder_names(folder), (std::set<std::string>{"page.html", "plain"}))
        << "case: " << c.description;
  }
}

bool have_chromium() { return system("command -v chromium >/dev/null 2>&1") == 0; }

// The demo page opened in a real browser (headless Chromium, no network, a fresh
// profile) displays: its screenshot decodes and shows the page's background and the
// pictures' sky. TARNBY_UPDATE_GOLDEN=1 also writes it to docs/catalogue.png.
TEST(LevelToolCatalogue, BrowserShowsThePage) {
  if (!have_chromium())
    GTEST_SKIP() << "chromium is not installed: the page is not shown in a browser";
  TestFolder scratch;
  const std::string &folder = scratch.path;
  ToolRun run = run_tool(folder, "catalogue --assets '" + demo_path("") + "' page.html");
  ASSERT_EQ(run.status, 0) << run.err;
  mkdir((folder + "/profile").c_str(), 0700);
  const int W = 1280, H = 1600;
  std::string command =
      "cd '" + folder + "' && timeout 120 chromium --headless --disable-gpu --disable-quic "
      "--no-first-run --disable-background-networking --disable-component-update "
      "--disable-sync --user-data-dir='" + folder + "/profile' " +
      (geteuid() == 0 ? "--no-sandbox " : "") + "--screenshot='" + folder + "/shot.png' " +
      "--window-size=" + std::to_string(W) + "," + std::to_string(H) + " 'file://" + folder +
      "/page.html' >'" + folder + "/chromium.log' 2>&1";
  ASSERT_EQ(system(command.c_str()), 0) << read_file(folder + "/chromium.log");
  std::unique_ptr<DecodedSheet> shot = decode_sheet((folder + "/shot.png").c_str());
  ASSERT_TRUE(shot) << "the screenshot does not decode";
  ASSERT_EQ(shot->width, W);
  ASSERT_EQ(shot->height, H);
  long background = 0, sky = 0;
  for (long i = 0; i < static_cast<long>(W) * H; i++) {
    const unsigned char *p = shot->pixels.get() + i * shot->depth;
    if (p[0] == 0xf3 && p[1] == 0xef && p[2] == 0xe4) background++;
    if (p[0] == SKY_COLOUR.r && p[1] == SKY_COLOUR.g && p[2] == SKY_COLOUR.b) sky++;
  }
  // The page's margin alone is a tenth of the shot; each palette picture is mostly sky.
  EXPECT_GT(background, static_cast<long>(W) * H / 10);
  EXPECT_GT(sky, 20L * 32 * 32);
  if (getenv("TARNBY_UPDATE_GOLDEN"))
    write_file(source_file("docs/catalogue.png"), read_file(folder + "/shot.png"));
}

}  // namespace
