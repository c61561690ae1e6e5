using System.Globalization;
using System.Text;

namespace KestromUIKit.Tests
{
    // Hand-written font definitions for the text tests.
    public static class TextFixtures
    {
        public static BitmapFont Load(string definition)
        {
            BitmapFont font = new BitmapFont(null);
            font.LoadText(definition, "TestFont");
            return font;
        }

        // Printable ASCII, every glyph 8 x 10 pixels at (1, -2) from the pen
        // with an advance of 10, on a 100 x 100 page; size 10, line height
        // 12, base 8. Kerning pairs as (first, second, amount) triples.
        public static string Monospace(params int[] kernings)
        {
            StringBuilder text = new StringBuilder();
            text.Append("info face=\"Mono\" size=-10 bold=0\n");
            text.Append("common lineHeight=12 base=8 scaleW=100 scaleH=100 pages=1 packed=0\n");
            text.Append("page id=0 file=\"mono.png\"\n");
            text.Append("chars count=95\n");
            for (int id = 32; id <= 126; ++id)
            {
                int cell = id - 32;
                text.AppendFormat(CultureInfo.InvariantCulture,
                                  "char id={0,-4} x={1,-5} y={2,-5} width=8     height=10    xoffset=1     yoffset=2     " +
                                  "xadvance=10    page=0  chnl=15\n",
                                  id, (cell % 10) * 10, (cell / 10) * 10);
            }
            text.AppendFormat(CultureInfo.InvariantCulture, "kernings count={0}\n", kernings.Length / 3);
            for (int i = 0; i + 2 < kernings.Length; i += 3)
                text.AppendFormat(CultureInfo.InvariantCulture, "kerning first={0,-3} second={1,-3} amount={2}\n",
                                  kernings[i], kernings[i + 1], kernings[i + 2]);
            return text.ToString();
        }
    }
}
