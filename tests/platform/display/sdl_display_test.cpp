/*
 * Drives SdlDisplay against a live X display, and each test is skipped when DISPLAY is unset or
 * empty. The exclusive path runs Create, SetExclusive, SetMode and CreateFlipChain, then for each
 * frame GetBackDc, ReleaseBackDc and Flip. The window path runs OpenWindowDc then ShowWindowDc.
 * The screen is read back with ReadOutput and compared with a 2 × 2 checker, and a renderer that
 * cannot be read back skips the test. Further tests cover event pumping, render resets that lose
 * and restore the flip chain, and calls made out of order.
 */
#include "platform/display/sdl_display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "platform/surface/surface.h"

namespace {

// The colours in cell order are top-left, top-right, bottom-left and bottom-right.
constexpr uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// A 320 x 240 frame of 2 x 2 cells: red, green / blue, white.
void DrawChecker(Dc* dc) {
    for (int y = 0; y < dc->height; ++y) {
        for (int x = 0; x < dc->width; ++x) {
            // The cell is the row half times 2 plus the column half. On 320 × 240, pixel (200, 50)
            // gives 0 × 2 + 400 / 320 = 1, which is green.
            const int cell = (y * 2 / dc->height) * 2 + x * 2 / dc->width;
            dc->pixels[y * dc->width + x] = kQuadrants[cell];
        }
    }
}

// The output (w x h) shows the whole checker: the middle of each quarter has
// its colour, and nearest scaling leaves no other colour than black bars.
void ExpectChecker(const std::vector<uint32_t>& out, int w, int h) {
    ASSERT_EQ(out.size(), static_cast<size_t>(w) * h);
    for (int cell = 0; cell < 4; ++cell) {
        // Each cell is sampled at the centre of its quarter. At w = 640, cell 1 is sampled at x =
        // 320 + 160 = 480.
        const int x = (cell % 2) * w / 2 + w / 4;
        const int y = (cell / 2) * h / 2 + h / 4;
        // Only the low 24 bits are compared, so whatever the renderer puts in the top byte is
        // ignored.
        EXPECT_EQ(out[y * w + x] & 0xFFFFFF, kQuadrants[cell]) << "quarter " << cell;
    }
    std::set<uint32_t> colours;
    for (uint32_t p : out) colours.insert(p & 0xFFFFFF);
    // Black is dropped so that bars around a scaled picture are allowed. The remaining set must be
    // exactly the four colours, so a colour mixed from two cells would fail.
    colours.erase(0);
    EXPECT_EQ(colours, std::set<uint32_t>(std::begin(kQuadrants), std::end(kQuadrants)));
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display (DISPLAY unset)";
    }
};

TEST_F(DisplayTest, ExclusiveRunFlipsTheFrameScaledOntoEachMode) {
    struct Case {
        int width;
        int height;
        bool videoMemory;
    };
    // 0 x 0: the desktop's own size, a display mode every display lists.
    const Case cases[] = {{320, 240, true}, {640, 480, true}, {800, 600, false}, {0, 0, true}};
    Surface frame(320, 240);
    DrawChecker(frame.GetDc());
    for (Case c : cases) {
        SdlDisplay display;
        ASSERT_TRUE(display.Create());
        SDL_DisplayMode desktop{};
        ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
        // A zero width means the desktop's size is used, read from the desktop mode.
        const bool desktopMode = c.width == 0;
        if (desktopMode) {
            c.width = desktop.w;
            c.height = desktop.h;
        }
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ASSERT_TRUE(display.SetExclusive());
        ASSERT_TRUE(display.SetMode(c.width, c.height, 32));
        ASSERT_TRUE(display.CreateFlipChain(2, c.videoMemory));
        display.SetCursorVisible(false);
        EXPECT_FALSE(display.IsLost());

        // Two frames: the second must replace the first.
        for (int i = 0; i < 2; ++i) {
            Dc* back = display.GetBackDc();
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(back->width, c.width);
            ASSERT_EQ(back->height, c.height);
            if (i == 0) {
                // The first frame is grey and the second is the checker. Any grey left in the
                // output fails ExpectChecker, which shows the flip replaced the frame.
                FillDc(back, 0x808080);
            } else {
                ASSERT_TRUE(
                    StretchBlt(back, 0, 0, c.width, c.height, frame.GetDc(), 0, 0, 320, 240));
            }
            display.ReleaseBackDc();
            display.Flip();
        }
        std::vector<uint32_t> out;
        int w = 0;
        int h = 0;
        if (!display.ReadOutput(&out, &w, &h)) {
            // GTEST_SKIP returns from the whole test, so the remaining mode cases are not run
            // either.
            GTEST_SKIP() << "this renderer cannot be read back: " << SDL_GetError();
        }
        if (desktopMode) {
            EXPECT_TRUE(display.RealMode());
        }
        // Without a real mode change, the frame shows scaled onto the desktop, so the output has
        // the desktop's size.
        if (display.RealMode()) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        } else {
            EXPECT_EQ(w, desktop.w);
            EXPECT_EQ(h, desktop.h);
        }
        ExpectChecker(out, w, h);
        display.SetCursorVisible(true);
    }
}

TEST_F(DisplayTest, WindowRunShowsTheStretchedFrameOverTheWholeWindow) {
    SdlDisplay display;
    int w = 0;
    int h = 0;
    // The window Dc is always the desktop's size, and the frame is stretched over all of it.
    Dc* dc = display.OpenWindowDc(&w, &h);
    ASSERT_NE(dc, nullptr);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    EXPECT_EQ(w, desktop.w);
    EXPECT_EQ(h, desktop.h);
    ASSERT_EQ(dc->width, w);
    ASSERT_EQ(dc->height, h);

    Surface frame(320, 240);
    DrawChecker(frame.GetDc());
    ASSERT_TRUE(StretchBlt(dc, 0, 0, w, h, frame.GetDc(), 0, 0, 320, 240));
    display.ShowWindowDc();

    std::vector<uint32_t> out;
    int ow = 0;
    int oh = 0;
    if (!display.ReadOutput(&out, &ow, &oh)) {
        GTEST_SKIP() << "this renderer cannot be read back: " << SDL_GetError();
    }
    ASSERT_EQ(ow, w);
    ASSERT_EQ(oh, h);
    ExpectChecker(out, w, h);
    // The window shows the surface pixel for pixel.
    size_t differ = 0;
    // Counts the output pixels whose low 24 bits differ from the window surface; none may differ.
    for (size_t i = 0; i < out.size(); ++i) differ += (out[i] & 0xFFFFFF) != dc->pixels[i];
    EXPECT_EQ(differ, 0u);
}

TEST_F(DisplayTest, PumpEventsReportsKeyPressesAndCloseButNotAltKeys) {
    SdlDisplay display;
    ASSERT_TRUE(display.Create());
    ASSERT_TRUE(display.SetExclusive());
    // The empty callback drains the queue without counting anything.
    display.PumpEvents({});  // drop what the window's creation queued

    struct Case {
        const char* what;
        SDL_Event event;
        int keys;
    };
    auto key = [](Uint32 type, Uint16 mod) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_SPACE;
        e.key.keysym.scancode = SDL_SCANCODE_SPACE;
        e.key.keysym.mod = mod;
        return e;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // A key press counts once, with or without Shift. An Alt-modified press and a key release
    // count zero times, while quit and a window close each count once.
    const Case cases[] = {{"key down", key(SDL_KEYDOWN, KMOD_NONE), 1},
                          {"shifted key", key(SDL_KEYDOWN, KMOD_LSHIFT), 1},
                          {"Alt key", key(SDL_KEYDOWN, KMOD_LALT), 0},
                          {"key up", key(SDL_KEYUP, KMOD_NONE), 0},
                          {"quit", quit, 1},
                          {"window closed", close, 1}};
    for (const Case& c : cases) {
        SDL_Event e = c.event;
        // Each event is pushed and pumped on its own, so every count belongs to exactly one case.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << c.what;
        int keys = 0;
        display.PumpEvents([&] { ++keys; });
        EXPECT_EQ(keys, c.keys) << c.what;
    }

    // Several pending presses are all delivered.
    for (int i = 0; i < 3; ++i) {
        SDL_Event e = key(SDL_KEYDOWN, KMOD_NONE);
        SDL_PushEvent(&e);
    }
    int keys = 0;
    display.PumpEvents([&] { ++keys; });
    EXPECT_EQ(keys, 3);
}

TEST_F(DisplayTest, RenderResetLosesTheChainAndRestoreBringsItBack) {
    SdlDisplay display;
    ASSERT_TRUE(display.Create());
    ASSERT_TRUE(display.SetExclusive());
    ASSERT_TRUE(display.SetMode(320, 240, 32));
    ASSERT_TRUE(display.CreateFlipChain(1, false));
    display.PumpEvents({});

    // Seen by PumpEvents, or by IsLost itself while still queued.
    for (Uint32 type : {SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET}) {
        // In the unpumped pass, IsLost must find the reset event while it is still in the queue.
        for (bool pump : {true, false}) {
            SCOPED_TRACE(testing::Message() << "event " << type << (pump ? ", pumped" : ""));
            SDL_Event e{};
            e.type = type;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            if (pump) display.PumpEvents({});
            EXPECT_TRUE(display.IsLost());
            // While the chain is lost there is no back buffer. Flip still has to be callable
            // without harm.
            EXPECT_EQ(display.GetBackDc(), nullptr);
            display.Flip();  // made in any case
            display.Restore();
            EXPECT_FALSE(display.IsLost());
            Dc* back = display.GetBackDc();
            ASSERT_NE(back, nullptr);
            DrawChecker(back);
            display.ReleaseBackDc();
            display.Flip();
            std::vector<uint32_t> out;
            int w = 0;
            int h = 0;
            // Here reading back is optional, and the checker is compared only when the renderer
            // allows it.
            if (display.ReadOutput(&out, &w, &h)) ExpectChecker(out, w, h);
        }
    }
}

TEST_F(DisplayTest, StepsOutOfOrderFailWithoutCrashing) {
    SdlDisplay display;
    // The cursor setting given before Create is remembered. The check after Create shows it was
    // applied then.
    display.SetCursorVisible(false);  // kept until video is up
    display.PumpEvents([] { ADD_FAILURE() << "no events without video"; });
    EXPECT_FALSE(display.IsLost());
    EXPECT_FALSE(display.SetExclusive()) << "before Create";
    EXPECT_FALSE(display.SetMode(320, 240, 32)) << "no window";
    EXPECT_FALSE(display.CreateFlipChain(2, true)) << "no mode";
    EXPECT_EQ(display.GetBackDc(), nullptr);
    display.ReleaseBackDc();
    display.Flip();
    display.Restore();
    display.ShowWindowDc();

    ASSERT_TRUE(display.Create());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    display.SetCursorVisible(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    ASSERT_TRUE(display.SetExclusive());
    EXPECT_FALSE(display.CreateFlipChain(2, true)) << "no mode yet";
    // Only 32-bit pixels and non-zero sizes are accepted.
    EXPECT_FALSE(display.SetMode(320, 240, 16)) << "32-bit pixels only";
    EXPECT_FALSE(display.SetMode(0, 240, 32));
    ASSERT_TRUE(display.SetMode(640, 480, 32));
    // A flip chain needs at least one back buffer.
    EXPECT_FALSE(display.CreateFlipChain(0, true)) << "no back buffer";
    EXPECT_EQ(display.GetBackDc(), nullptr);
    ASSERT_TRUE(display.CreateFlipChain(1, true));
    EXPECT_NE(display.GetBackDc(), nullptr);
}

}  // namespace
