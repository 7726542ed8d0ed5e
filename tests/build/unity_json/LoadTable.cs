// Loads a Unity-style JSON table into the classes velmar generated, as
// Unity's JsonUtility.FromJson does, with what Mono has: JsonUtility is
// Unity's own and not part of Mono. What it reads, as JsonUtility does: the
// public fields of [System.Serializable] classes, by their names; numbers,
// strings and booleans; enums as their numbers; List<T> from arrays; nested
// classes from objects. Keys without a field are skipped, and so is a
// Dictionary, which Unity does not serialize. As Unity's serializer leaves
// them, no class field, list or string is null after loading.
// Then prints every field loaded, one line each, path = value.
// Usage: mono LoadTable.exe <type name> <table.json>
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Text;

static class MiniJsonUtility {
  // A JSON value: null, bool, double (and its text, for 64-bit integers),
  // string, List<object> or Dictionary<string, object>.
  sealed class Number {
    public string Text;
  }

  sealed class Reader {
    readonly string s;
    int at;
    public Reader(string text) { s = text; }

    void Space() {
      while (at < s.Length && char.IsWhiteSpace(s[at])) at++;
    }
    char Next() {
      Space();
      if (at >= s.Length) throw new FormatException("unexpected end of JSON");
      return s[at];
    }
    void Expect(char c) {
      if (Next() != c) throw new FormatException("expected '" + c + "' at " + at);
      at++;
    }
    public object Value() {
      char c = Next();
      if (c == '{') {
        at++;
        var o = new Dictionary<string, object>();
        if (Next() == '}') { at++; return o; }
        for (;;) {
          string key = String();
          Expect(':');
          o[key] = Value();
          if (Next() == ',') { at++; continue; }
          Expect('}');
          return o;
        }
      }
      if (c == '[') {
        at++;
        var a = new List<object>();
        if (Next() == ']') { at++; return a; }
        for (;;) {
          a.Add(Value());
          if (Next() == ',') { at++; continue; }
          Expect(']');
          return a;
        }
      }
      if (c == '"') return String();
      if (Word("true")) return true;
      if (Word("false")) return false;
      if (Word("null")) return null;
      int from = at;
      while (at < s.Length && "+-0123456789.eE".IndexOf(s[at]) >= 0) at++;
      if (from == at) throw new FormatException("unexpected '" + c + "' at " + at);
      return new Number { Text = s.Substring(from, at - from) };
    }
    bool Word(string w) {
      if (string.CompareOrdinal(s, at, w, 0, w.Length) != 0) return false;
      at += w.Length;
      return true;
    }
    string String() {
      Expect('"');
      var b = new StringBuilder();
      while (s[at] != '"') {
        char c = s[at++];
        if (c != '\\') { b.Append(c); continue; }
        char e = s[at++];
        switch (e) {
          case 'n': b.Append('\n'); break;
          case 't': b.Append('\t'); break;
          case 'r': b.Append('\r'); break;
          case 'b': b.Append('\b'); break;
          case 'f': b.Append('\f'); break;
          case 'u': b.Append((char)int.Parse(s.Substring(at, 4), NumberStyles.HexNumber)); at += 4; break;
          default: b.Append(e); break;
        }
      }
      at++;
      return b.ToString();
    }
  }

  public static T FromJson<T>(string json) where T : new() {
    var into = new T();
    Fill(into, (Dictionary<string, object>)new Reader(json).Value());
    return into;
  }

  // Whether Unity serializes a field of type `t`: not a Dictionary, and a
  // class of the schema only when it is [System.Serializable].
  static bool Serialized(Type t) {
    if (t.IsGenericType && t.GetGenericTypeDefinition() == typeof(Dictionary<,>)) return false;
    if (t.IsGenericType && t.GetGenericTypeDefinition() == typeof(List<>)) return Serialized(t.GetGenericArguments()[0]);
    return t == typeof(string) || !t.IsClass || t.IsSerializable;
  }

  static void Fill(object into, Dictionary<string, object> json) {
    foreach (FieldInfo f in into.GetType().GetFields(BindingFlags.Public | BindingFlags.Instance)) {
      if (!Serialized(f.FieldType)) continue;
      object v;
      if (json.TryGetValue(f.Name, out v)) f.SetValue(into, Convert(v, f.FieldType));
      if (f.GetValue(into) == null) f.SetValue(into, Empty(f.FieldType));
    }
  }

  static object Empty(Type t) {
    if (t == typeof(string)) return "";
    return Activator.CreateInstance(t);
  }

  static object Convert(object v, Type t) {
    if (t == typeof(string)) return (string)v;
    if (t == typeof(bool)) return (bool)v;
    if (t.IsEnum) return Enum.ToObject(t, Convert(v, Enum.GetUnderlyingType(t)));
    if (v is Number) {
      string n = ((Number)v).Text;
      if (t == typeof(float) || t == typeof(double)) return System.Convert.ChangeType(double.Parse(n, CultureInfo.InvariantCulture), t);
      return System.Convert.ChangeType(decimal.Parse(n, NumberStyles.Float, CultureInfo.InvariantCulture), t, CultureInfo.InvariantCulture);
    }
    if (t.IsGenericType && t.GetGenericTypeDefinition() == typeof(List<>)) {
      var list = (IList)Activator.CreateInstance(t);
      foreach (object item in (List<object>)v) list.Add(Convert(item, t.GetGenericArguments()[0]));
      return list;
    }
    object o = Activator.CreateInstance(t);
    Fill(o, (Dictionary<string, object>)v);
    return o;
  }
}

static class LoadTable {
  static void Dump(string path, object v, StringBuilder lines) {
    Type t = v.GetType();
    if (v is string || t.IsPrimitive || t.IsEnum) {
      lines.Append(path).Append(" = ").Append(System.Convert.ToString(v, CultureInfo.InvariantCulture)).Append('\n');
      return;
    }
    if (v is IList) {
      var list = (IList)v;
      for (int i = 0; i < list.Count; i++) Dump(path + "[" + i + "]", list[i], lines);
      return;
    }
    if (v is IDictionary) {
      lines.Append(path).Append(" = (not serialized)\n");
      return;
    }
    foreach (FieldInfo f in t.GetFields(BindingFlags.Public | BindingFlags.Instance)) {
      object field = f.GetValue(v);
      if (field == null) {
        lines.Append(path + "." + f.Name).Append(" = (not serialized)\n");
      } else {
        Dump(path + "." + f.Name, field, lines);
      }
    }
  }

  static int Main(string[] args) {
    Type type = typeof(LoadTable).Assembly.GetType(args[0], true);
    MethodInfo load = typeof(MiniJsonUtility).GetMethod("FromJson").MakeGenericMethod(type);
    object table = load.Invoke(null, new object[] { File.ReadAllText(args[1], Encoding.UTF8) });
    var lines = new StringBuilder();
    Dump(type.Name, table, lines);
    var stdout = new StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false));
    stdout.Write(lines.ToString());
    stdout.Flush();
    return 0;
  }
}
