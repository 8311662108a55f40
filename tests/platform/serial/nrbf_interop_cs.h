/*
 * Holds a C# program as one string constant. Its Main takes two commands: `write` serializes the
 * Journal that Build() fills with sample values, and `dump` deserializes a file and passes the
 * graph to Dumper, which turns it into text. Both commands use the same serializable classes,
 * whose names, field names and field types become part of the stream, so changing one changes what
 * the other side must write and expect. Success returns 0 and other arguments print the usage and
 * return 2; exceptions are not caught.
 */
#pragma once
// The .NET side of the MS-NRBF interop test, as C# source that nrbf_interop_test.cpp hands to
// mcs (kept in the binary, so that no path to the source tree is needed at run time). Compiled
// as OrchardInterop.exe, its assembly is the library the C++ side writes.
//   write FILE       serializes the graph Build() makes
//   dump FILE OUT    deserializes FILE and writes its text form (as nrbf_test_util.h prints) to OUT

namespace engine::nrbf::test_util {

inline constexpr const char* kInteropSource = R"cs(using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace Interop {

[Serializable]
public class Entry {
  public int amount;
  public string note;
}

[Serializable]
public class Page {
  public string heading;
  public Entry[] entries;
  public bool done;
  public Entry cover;
}

[Serializable]
public class Journal {
  public int version;
  public bool finished;
  public string title;
  public Page[] pages;
  public Entry pinned;
  public Entry pinnedAgain;
  public long serial;
  public double ratio;
  public float weight;
  public short small;
  public byte tiny;
  public sbyte signedTiny;
  public ushort u16;
  public uint u32;
  public ulong u64;
  public char initial;
  public char euro;
  public decimal price;
  public DateTime when;
  public TimeSpan span;
  public object[] mixed;
  public int[] numbers;
  public string[] words;
  public Entry[] gaps;
  public List<Entry> log;
}

public static class Program {
  static Journal Build() {
    var e1 = new Entry { amount = 1, note = "first" };
    var e2 = new Entry { amount = -2, note = null };
    var e3 = new Entry { amount = 30, note = "third" };
    var e4 = new Entry { amount = 40, note = "fourth" };
    var e5 = new Entry { amount = 50, note = "fifth" };
    var e6 = new Entry { amount = 60, note = "sixth" };
    var e7 = new Entry { amount = 70, note = "seventh" };
    var pageA = new Page { heading = "Spring", entries = new Entry[] { e1, e2 }, done = false,
                           cover = null };
    var pageB = new Page { heading = "Summer", entries = new Entry[] { e3, null, null, e1 },
                           done = true, cover = e4 };
    var gaps = new Entry[301];
    gaps[300] = e5;
    var log = new List<Entry>();
    log.Add(e6);
    log.Add(e7);
    log.Add(e6);
    return new Journal {
      version = 7, finished = true, title = "Orchard \"Day\" \u00e9\u20ac\U0001F34E",
      pages = new Page[] { pageA, null, pageB }, pinned = e1, pinnedAgain = e1,
      serial = -9000000000L, ratio = -2.25, weight = 0.375f, small = -300, tiny = 200,
      signedTiny = -5, u16 = 65535, u32 = 4000000000u, u64 = 18000000000000000000ul,
      initial = '\u00e9', euro = '\u20ac', price = 12.50m,
      when = new DateTime(2020, 1, 2, 3, 4, 5, DateTimeKind.Utc),
      span = TimeSpan.FromSeconds(3),
      mixed = new object[] { 5, "boxed", null, e2, false },
      numbers = new int[] { 1, -2, 3 },
      words = new string[] { "alpha", null, "beta", "alpha" },
      gaps = gaps, log = log
    };
  }

  static int Main(string[] args) {
    if (args.Length == 2 && args[0] == "write") {
      using (var s = File.Create(args[1])) new BinaryFormatter().Serialize(s, Build());
      return 0;
    }
    if (args.Length == 3 && args[0] == "dump") {
      object graph;
      using (var s = File.OpenRead(args[1])) graph = new BinaryFormatter().Deserialize(s);
      File.WriteAllText(args[2], new Dumper().Dump(graph), new UTF8Encoding(false));
      return 0;
    }
    Console.Error.WriteLine("usage: write FILE | dump FILE OUT");
    return 2;
  }
}

sealed class ByReference : IEqualityComparer<object> {
  public new bool Equals(object a, object b) { return ReferenceEquals(a, b); }
  public int GetHashCode(object o) { return RuntimeHelpers.GetHashCode(o); }
}

// The same text as the C++ tests' Dumper: see nrbf_test_util.h.
sealed class Dumper {
  readonly StringBuilder text = new StringBuilder();
  readonly Dictionary<object, int> labels = new Dictionary<object, int>(new ByReference());

  public string Dump(object root) {
    Item("root", root, 0);
    return text.ToString();
  }

  void Line(int indent, string s) {
    text.Append(' ', indent * 2).Append(s).Append('\n');
  }

  static string Hex4(int unit) { return unit.ToString("X4", CultureInfo.InvariantCulture); }

  static string Quote(string s) {
    var b = new StringBuilder("\"");
    foreach (char c in s) {
      if (c == '"' || c == '\\') b.Append('\\').Append(c);
      else if (c >= 0x20 && c <= 0x7E) b.Append(c);
      else b.Append("\\u").Append(Hex4(c));
    }
    return b.Append('"').ToString();
  }

  static string Primitive(object v) {
    var inv = CultureInfo.InvariantCulture;
    if (v is bool) return (bool)v ? "Boolean true" : "Boolean false";
    if (v is char) return "Char U+" + Hex4((char)v);
    if (v is string) return "String " + Quote((string)v);
    if (v is double) return "Double " + ((double)v).ToString("R", inv);
    if (v is float) return "Single " + ((float)v).ToString("R", inv);
    if (v is TimeSpan) return "TimeSpan " + ((TimeSpan)v).Ticks.ToString(inv);
    if (v is DateTime) {
      var d = (DateTime)v;
      return "DateTime " + d.Ticks.ToString(inv) + " kind " + ((int)d.Kind).ToString(inv);
    }
    return v.GetType().Name + " " + ((IFormattable)v).ToString(null, inv);
  }

  void Item(string name, object v, int indent) {
    if (v == null) {
      Line(indent, name + ": null");
      return;
    }
    Type t = v.GetType();
    if (t.IsPrimitive || v is string || v is decimal || v is DateTime || v is TimeSpan) {
      Line(indent, name + ": " + Primitive(v));
      return;
    }
    int label;
    if (labels.TryGetValue(v, out label)) {
      Line(indent, name + ": -> #" + label);
      return;
    }
    label = labels.Count + 1;
    labels.Add(v, label);
    var array = v as Array;
    if (array != null) {
      Line(indent, name + ": " + t.FullName + " #" + label + " (" + array.Length + ")");
      for (int i = 0; i < array.Length; ++i) {
        int j = i;
        while (array.GetValue(i) == null && j + 1 < array.Length && array.GetValue(j + 1) == null) ++j;
        if (j > i) {
          Line(indent + 1, "[" + i + ".." + j + "]: null");
          i = j;
          continue;
        }
        Item("[" + i + "]", array.GetValue(i), indent + 1);
      }
      return;
    }
    Line(indent, name + ": " + t.FullName + " #" + label);
    foreach (FieldInfo f in t.GetFields(BindingFlags.Instance | BindingFlags.Public |
                                        BindingFlags.NonPublic)) {
      if (f.IsNotSerialized) continue;
      Item(f.Name, f.GetValue(v), indent + 1);
    }
  }
}

}  // namespace Interop
)cs";

}  // namespace engine::nrbf::test_util
