import { ResetPage } from "@/components/auth/ResetPage";

export default function AuthReset() {
  return <ResetPage />;
}
