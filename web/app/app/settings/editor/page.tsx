// `/app/settings/editor`: the shell shows the section named by the window's path.
export default function Settings() {
  return null;
}
