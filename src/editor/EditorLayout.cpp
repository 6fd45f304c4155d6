/*
 * Places the editor's controls by cutting the window into a top bar, a chain column on the left, a
 * meter column on the right and the pages between them. Each piece is limited to the space still
 * free, so a window that is too small shrinks controls to nothing rather than giving them negative
 * sizes. The areas stored on the way, such as chainArea, monitorRow and the caption rectangles,
 * are read again by later steps and by the painting code, which makes the order of the steps
 * matter.
 */
#include "editor/PluginEditor.h"

#include "processor/ModuleOrder.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace xelo
{
namespace
{
// Pieces taken one after another along a row: each is limited to what is left of the row, so
// that a window below the limits gives zero-sized controls, never negative ones.
struct Row
{
    int x, end;

    // Never negative, even if end lies before x, so it is a valid upper limit for the clamp in
    // take().
    int left() const { return std::max (end - x, 0); }

    // Up to width from the left of what is left; returns the width taken.
    int take (int width)
    {
        // With 60 px left, a request for 100 gets 60 and each later one gets 0.
        const int taken = std::clamp (width, 0, left());
        x += taken;
        return taken;
    }
};
} // namespace

// The chain column has to come before its foot, which is measured from chainArea, and the Why
// button before the status line, which is fitted to it.
void XeloMasterEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    const int tb = std::min (H, 58);
    const int cw = std::min (W, 230);
    const int rest = W - cw;

    // Top row.
    {
        Row row { cw + 10, cw + 10 + std::max (0, rest - 20) };
        const int y = 22, h = std::max (tb, 30) - 30;
        // x is read before take() moves it; with both in one argument list, the order of
        // evaluation would not be fixed.
        auto place = [&] (juce::Component& c, int width) {
            const int x = row.x;
            c.setBounds (x, y, row.take (width), h);
        };
        place (presetBox, 220);
        row.take (20);
        place (targetBox, 250);
        row.take (8);
        place (listenButton, 76);
        row.take (6);
        place (captureButton, 100);
        row.take (14);

        // Status area: the rest of the bar up to 10 px from the right edge.
        const int x = std::min (row.x, std::max (W - 10, 0));
        // In a window 1200 px wide the controls end at x 934, which leaves 256 px for the status
        // area.
        const int ws = std::max (W - 10 - x, 0);
        const int m = std::max (tb, 14) - 14;
        const int p = std::min (m, 8);
        progressBar.setBounds (x, m - p + 8, std::max (0, ws - 4), p);
        const int areaHeight = m - p;
        // The button takes its width from the right end first; in a 44 px high area it is centred
        // in the 36 px above the progress bar.
        const int whyWidth = std::min (ws, 52);
        whyButton.setBounds (x + ws - whyWidth, 8 + (areaHeight - std::min (areaHeight, 24)) / 2, whyWidth,
                             std::min (areaHeight, 24));
        // Only the position and height count here; fitStatusLine() sets the width.
        statusLabel.setBounds (x, 8, 0, areaHeight);
        fitStatusLine();
    }

    // Chain column.
    const int A = std::max (0, H - tb - 20);
    const int t = std::max (cw - 20, 0);
    {
        const int header = std::min (A, 30);
        const int buttonHeight = std::max (0, header - 10);
        // Worked from right to left: in a full column the right edge is 210, Down starts at 162
        // and Up at 124. Each width is limited by what remains to the right of x 10.
        const int right = 10 + t - std::min (t, 10);
        const int downWidth = std::min (48, right - 10);
        const int downX = right - downWidth;
        const int gap = std::min (4, downX - 10);
        const int upWidth = std::min (34, downX - gap - 10);
        downButton.setBounds (downX, tb + 15, downWidth, buttonHeight);
        upButton.setBounds (downX - gap - upWidth, tb + 15, upWidth, buttonHeight);

        chainArea = { 10, tb + 10 + header, t, A - header };
        // Reads chainArea, so it must follow the assignment above.
        layoutChain();
    }

    // History, link line and dither at the foot of the chain column.
    {
        const int ditherHeight = std::min (chainArea.getHeight(), 92);
        // The foot is built upwards from the bottom of the column, while the module rows run down
        // from its top.
        const int yd = chainArea.getBottom() - ditherHeight;
        const int inner = std::max (t - 24, 0);
        exportCaption = { 22, yd + 6, inner, std::min (16, std::max (ditherHeight - 6, 0)) };
        ditherToggle.setBounds (22, yd + 22, inner, std::clamp (ditherHeight - 22, 0, 28));
        const int boxHeight = std::clamp (ditherHeight - 56, 0, 26);
        const int bitsWidth = std::min (74, inner);
        ditherBitsBox.setBounds (22, yd + 56, bitsWidth, boxHeight);
        // The 78 is the bit depth box's 74 px plus the gap of 4, leaving 108 px of a full inner
        // width of 186.
        ditherShapeBox.setBounds (22 + bitsWidth + std::min (4, inner - bitsWidth), yd + 56, std::max (inner - 78, 0), boxHeight);

        // The 62 px hold the 26 px history bar, a gap of 4 and a 32 px link label. When space is
        // short, the label shrinks first.
        const int above = std::min (62, yd - chainArea.getY());
        const int barHeight = std::min (26, above);
        const int labelHeight = std::max (above - barHeight - 4, 0);
        historyBar.setBounds (20, yd - above, std::max (t - 20, 0), barHeight);
        linkLabel.setBounds (20, yd - labelHeight, std::max (t - 20, 0), labelHeight);
    }

    // Meter column, from the bottom up.
    const int rw = std::min (rest, 210);
    {
        const int xr = W - rw;
        const int q = std::max (0, rw - 36);
        const int half = q / 2;
        const int top = tb + 16;
        int bottom = std::max (H - 16, top);
        // Afterwards bottom is the upper edge of the piece taken, which is why each height is
        // stored before bottom is used as a y position. At a height of 800, bottom goes from 784
        // to 674 for the knobs.
        auto takeFromBottom = [&] (int height) {
            const int taken = std::min (height, bottom - top);
            bottom -= taken;
            return taken;
        };
        const int knobHeight = takeFromBottom (110);
        inputKnob.setBounds (xr + 18, bottom, half, knobHeight);
        // q - half gives the odd pixel to the right-hand knob, so the two fill the width exactly.
        outputKnob.setBounds (xr + 18 + half, bottom, q - half, knobHeight);
        takeFromBottom (10);
        const int panelHeight = takeFromBottom (192);
        loudnessPanel.setBounds (xr + 18, bottom, q, panelHeight);
        takeFromBottom (6);
        const int labelHeight = takeFromBottom (32);
        streamingLabel.setBounds (xr + 18, bottom, q, labelHeight);
        const int boxHeight = takeFromBottom (26);
        streamingBox.setBounds (xr + 18, bottom, q, boxHeight);
        takeFromBottom (12);
        // The meters get whatever height the pieces below them left: 322 px in a window 800 px
        // high.
        inMeter.setBounds (xr + 24, top, std::max (half - 12, 0), bottom - top);
        outMeter.setBounds (xr + half + 24, top, std::max (q - half - 12, 0), bottom - top);
    }

    // Monitoring row and the pages between the columns.
    {
        const int mid = std::max (0, rest - rw);
        const int r = std::min (A, 28);
        monitorRow = { cw, tb + 10, mid, r };

        Row row { cw, cw + mid };
        auto place = [&] (juce::Component& c, int width) {
            const int x = row.x;
            c.setBounds (x, monitorRow.getY(), row.take (width), r);
        };
        row.take (70); // room for the "LISTEN TO" caption
        for (int k = 0; k < 3; ++k)
        {
            if (k > 0)
                row.take (3);
            place (monitorButtons[(size_t) k], 84);
        }
        row.take (10);
        place (levelMatchButton, 118);
        row.take (10);

        // The balance button sits at the right end; the reference strip takes what lies between.
        const int balanceWidth = std::min (116, row.left());
        const int balanceX = cw + mid - balanceWidth;
        balanceButton.setBounds (balanceX, monitorRow.getY(), balanceWidth, r);
        // Moving the row's end keeps the reference controls clear of the balance button. At a
        // width of 1200 the button starts at 874 and the row ends at 864, which leaves the strip
        // 62 px after its button.
        row.end = std::max (balanceX - std::min (10, row.left() - balanceWidth), row.x);
        place (referenceButton, 100);
        row.take (6);
        referenceStrip.setBounds (row.x, monitorRow.getY(), row.left(), r);

        const int g = std::min (A - r, 6);
        // All pages share one rectangle, which ends 10 px above the window's lower edge.
        for (auto& page : pages)
            page->setBounds (cw, tb + 10 + r + g, mid, A - r - g);
    }
}

// Depends on chainArea and the stored module order alone, so a new order can be shown without a
// full resized().
void XeloMasterEditor::layoutChain()
{
    // Loaded once, so that the rows and the signal line in paint(), which starts at shownOrder[0],
    // follow the same order.
    const auto order = unpackModuleOrder (processor.moduleOrder.load());
    std::copy (order.begin(), order.end(), shownOrder);

    const int x = chainArea.getX(), w = chainArea.getWidth();
    const int iw = std::max (0, w - 20);
    const int tw = std::min (iw, 26);
    const int buttonX = x + 10 + tw + std::min (iw - tw, 4);
    // The last 8 px stay free for the selection marker that paint() draws beside the button.
    const int bw = std::max (0, iw - tw - std::min (iw - tw, 4) - 8);

    int ry = chainArea.getY(), rh = chainArea.getHeight();
    // A row is 30 px with 2 px of air above and below its controls; once rh is used up, further
    // rows get no height.
    auto placeRow = [&] (int moduleId) {
        const int r = std::min (rh, 30);
        const int h = std::max (0, r - 4);
        powerToggles[(size_t) moduleId]->setBounds (x + 10, ry + 2, tw, h);
        chainButtons[(size_t) moduleId].setBounds (buttonX, ry + 2, bw, h);
        ry += r;
        rh -= r;
    };

    for (const int moduleId : shownOrder)
        placeRow (moduleId);

    const int caption = std::min (rh, 18);
    outputStageCaption = { x + 12, ry, std::max (0, w - 12), caption };
    ry += caption;
    rh -= caption;

    // Placed outside the loop over shownOrder, so these two come last whatever order is stored.
    placeRow (module::clipper);
    placeRow (module::maximizer);
}

void XeloMasterEditor::fitStatusLine()
{
    // "Why?" shows only after a run; until then the status line has its room too.
    const int right = whyButton.isVisible() ? whyButton.getX() - 6 : whyButton.getRight();
    // With the status area from 934 to 1190, the label is 256 px wide while the button is hidden
    // and 198 px when it shows. It has to be fitted again whenever the button's visibility
    // changes.
    statusLabel.setSize (std::max (right - statusLabel.getX(), 0), statusLabel.getHeight());
}
} // namespace xelo
